// The main window keeps its size and place between runs: a stored geometry is
// restored (fitted to the screen there is), and the window's geometry when it
// closes is written for the next run.
//
//   xvfb-run -a -s "-noreset -screen 0 1400x900x24" node --test tests/e2e/window-memory.test.mjs
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { dataFolderName, launchApp, makeHome } from './harness.mjs';
import { fixtureForFile } from './perFile.mjs';

fixtureForFile();

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const geometryFile = (home) => join(home, '.local/share', dataFolderName, 'window-state.json');

function homeWithGeometry(geometry) {
  const home = makeHome();
  mkdirSync(join(home, '.local/share', dataFolderName), { recursive: true });
  writeFileSync(geometryFile(home), JSON.stringify(geometry));
  return home;
}

test('a stored size and place are restored, and the last ones are kept at close', async () => {
  const app = await launchApp({ home: homeWithGeometry({ width: 1000, height: 700, x: 60, y: 40, maximized: false }) });
  try {
    const rect = await app.session.windowRect();
    assert.deepEqual([rect.width, rect.height, rect.x, rect.y], [1000, 700, 60, 40]);
    await app.session.setWindowRect({ width: 900, height: 650, x: 30, y: 20 });
    await sleep(300);
  } finally {
    await app.close();
  }
  const saved = JSON.parse(readFileSync(geometryFile(app.home), 'utf8'));
  assert.deepEqual([saved.width, saved.height, saved.x, saved.y, saved.maximized], [900, 650, 30, 20, false]);
});

test('a stored geometry larger than the screen, or off it, is fitted to the screen', async () => {
  const app = await launchApp({ home: homeWithGeometry({ width: 5000, height: 4000, x: 9000, y: 9000 }) });
  try {
    const rect = await app.session.windowRect();
    assert.ok(rect.width <= 1400 && rect.height <= 900, `fits the 1400x900 screen: ${JSON.stringify(rect)}`);
    assert.ok(rect.x >= 0 && rect.y >= 0 && rect.x + rect.width <= 1400 && rect.y + rect.height <= 900, 'and lies on it');
  } finally {
    await app.close();
  }
});

test('a fresh profile opens at the configured size and writes its geometry at close', async () => {
  const app = await launchApp({ home: makeHome() });
  try {
    const rect = await app.session.windowRect();
    assert.deepEqual([rect.width, rect.height], [1200, 800]);
  } finally {
    await app.close();
  }
  const saved = JSON.parse(readFileSync(geometryFile(app.home), 'utf8'));
  assert.deepEqual([saved.width, saved.height], [1200, 800]);
});
