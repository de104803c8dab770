import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { launchApp, makeHome, saveShot, storeFile, appOrigin } from './harness.mjs';

const FRAME_READY = 'return !!document.querySelector("[data-testid=app-frame]")';

// Moves the font-scale slider the way a user's input would reach React.
const SET_FONT_SCALE = `
  const input = document.querySelector('input[aria-label="Font scale"]');
  const setter = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set;
  setter.call(input, arguments[0]);
  input.dispatchEvent(new Event('input', { bubbles: true }));
  input.dispatchEvent(new Event('change', { bubbles: true }));
  return input.value;
`;

function storedSettings(home) {
  const file = JSON.parse(readFileSync(storeFile(home), 'utf8'));
  return JSON.parse(file['driftwell-settings-v1']).state;
}

test('theme and font scale are kept in app-data.json across a restart', async () => {
  const home = makeHome();
  let app = await launchApp({ home });
  try {
    const { session } = app;
    await session.get(`${appOrigin}/settings?dw-theme=light`);
    await session.waitFor('return !!document.querySelector(\'input[aria-label="Font scale"]\')');
    await session.execute(SET_FONT_SCALE, '1.2');
    await session.waitFor('return document.documentElement.style.fontSize === "19.2px"');
    assert.equal(await session.execute('return document.documentElement.classList.contains("dark")'), false);
    // The store file is written at once; wait for it before closing.
    const end = Date.now() + 10000;
    while (Date.now() < end) {
      try {
        const s = storedSettings(home);
        if (s.theme === 'light' && s.fontScale === 1.2) break;
      } catch {}
      await new Promise((r) => setTimeout(r, 100));
    }
  } finally {
    await app.close();
  }
  const saved = storedSettings(home);
  assert.equal(saved.theme, 'light');
  assert.equal(saved.fontScale, 1.2);

  app = await launchApp({ home });
  try {
    const { session } = app;
    await session.waitFor('return document.documentElement.style.fontSize === "19.2px"');
    assert.equal(await session.execute('return document.documentElement.classList.contains("dark")'), false);
  } finally {
    await app.close();
  }
});

test('deep routes reload inside the frame and an unknown path shows the not-found view', async () => {
  const app = await launchApp();
  try {
    const { session } = app;
    for (const path of ['/board/g/thread/1', '/settings', '/settings?__dw_reload=1']) {
      await session.get(`${appOrigin}${path}`);
      await session.waitFor(FRAME_READY);
      assert.equal(await session.title(), 'Driftwell');
    }
    await session.waitFor('return document.body.innerText.includes("Settings")');
    await session.get(`${appOrigin}/no/such/page`);
    await session.waitFor(FRAME_READY);
    await session.waitFor('return document.body.innerText.includes("Page not found")');
  } finally {
    await app.close();
  }
});

test('screenshots of the frame in the dark, light and true-black themes', async () => {
  const app = await launchApp();
  try {
    const { session } = app;
    for (const [name, query, check] of [
      ['theme-dark', 'dw-theme=dark&dw-true-black=0', 'return document.documentElement.classList.contains("dark") && !document.documentElement.classList.contains("true-black")'],
      ['theme-light', 'dw-theme=light&dw-true-black=0', 'return !document.documentElement.classList.contains("dark")'],
      ['theme-true-black', 'dw-theme=dark&dw-true-black=1', 'return document.documentElement.classList.contains("true-black")'],
    ]) {
      await session.get(`${appOrigin}/?${query}`);
      await session.waitFor(FRAME_READY);
      await session.waitFor(check);
      await new Promise((r) => setTimeout(r, 300));
      await saveShot(session, name);
    }
  } finally {
    await app.close();
  }
});
