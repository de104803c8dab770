// Relayed media in the real host: an image and a video of another source,
// fetched through the relay with the page's fetch and shown from blob: URLs
// (a custom-scheme URL cannot be a video's source in this web view).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { fixtureForFile, appForFile } from './perFile.mjs';

const fixture = fixtureForFile();
const app = appForFile({ testData: true });

const SHOW = `
  const [url, kind, done] = arguments;
  window.__DW_TEST_DATA__.showRelayed(url, kind).then((value) => done({ value }), (e) => done({ message: String(e && e.message || e) }));
`;

test('a relayed image and a relayed video are shown from their bytes', async () => {
  const relay = `http://127.0.0.1:${fixture.ports.proxy}/api/img/8kun/file_store`;
  for (const [file, kind] of [['1600000001.png', 'img'], ['1600000002.jpg', 'img'], ['1600000003.webm', 'video']]) {
    const shown = await app.session.executeAsync(SHOW, `${relay}/${file}`, kind);
    assert.equal(shown.message, undefined, `${file}: ${shown.message}`);
    assert.match(shown.value.src, /^blob:driftwell:\/\/localhost\//, file);
    assert.ok(shown.value.width > 0 && shown.value.height > 0, `${file} has no size: ${JSON.stringify(shown.value)}`);
  }
  // Each address was fetched once, through the relay.
  const { entries } = await (await fetch(`${fixture.control}/log`)).json();
  const relayed = entries.filter((e) => e.url.includes('/api/img/8kun/'));
  assert.equal(relayed.length, 3, JSON.stringify(relayed));
});
