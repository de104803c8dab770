// The built-in proxy in the real host (DW_BUILTIN_PROXY=1): Home's board list
// and a catalog come from the source's own host key in the engine's own
// paths, not from the proxy fixture, and the page's background header never
// reaches the source.
//
//   xvfb-run -a -s "-noreset -screen 0 1400x900x24" node --test tests/e2e/builtin-proxy.test.mjs
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { appOrigin, launchApp } from './harness.mjs';
import { fixtureForFile } from './perFile.mjs';

const fixture = fixtureForFile();

async function upstream(host) {
  const r = await fetch(`${fixture.control}/upstream-log?host=${host}`);
  return (await r.json()).entries ?? [];
}

test('Home and a catalog of 4chan come through the built-in proxy from 4chan\'s own API paths', async () => {
  await fixture.post('upstream-log/reset', {});
  await fixture.post('reset', {});
  const app = await launchApp({ env: { DW_BUILTIN_PROXY: '1', DW_PROXY_PACING_MS: '20' } });
  try {
    const { session } = app;
    await session.waitFor("return document.querySelectorAll('[data-testid=board-card]').length >= 3", { timeout: 30000 });
    await session.get(`${appOrigin}/board/g`);
    await session.waitFor("return document.querySelectorAll('[data-testid=catalog-card], [data-testid=thread-card]').length > 0 || document.body.innerText.includes('Failed')", { timeout: 30000 });
    const data = await upstream('fourchanApi');
    const paths = data.map((e) => e.path);
    assert.ok(paths.includes('/boards.json'), `asked for ${paths.join(', ')}`);
    assert.ok(paths.some((p) => /^\/g\/catalog\.json/.test(p)), `asked for ${paths.join(', ')}`);
    for (const e of data) {
      assert.match(e.headers['user-agent'] ?? '', /^Driftwell\/\d/, e.path);
      assert.equal(e.headers['x-driftwell-background'], undefined, 'the background header stays with the proxy');
    }
    const proxied = (await upstream('proxy')).filter((e) => e.path.startsWith('/api/') && e.path !== '/api/auth/token');
    assert.deepEqual(proxied, [], 'the proxy fixture answered nothing but perhaps a token');
  } finally {
    await app.close();
  }
});

test('a relayed picture and a relayed video come from the site\'s own media host, streamed through the built-in proxy', async () => {
  await fixture.post('upstream-log/reset', {});
  const app = await launchApp({ env: { DW_BUILTIN_PROXY: '1', DW_PROXY_PACING_MS: '20' } });
  try {
    const { session } = app;
    await session.waitFor('return !!window.__DW_TEST_DATA__');
    const relay = `http://127.0.0.1:${fixture.ports.proxy}/api/img/8kun/file_store`;
    for (const [file, kind] of [['1600000001.png', 'img'], ['1600000003.webm', 'video']]) {
      const shown = await session.executeAsync(
        `const [url, kind, done] = arguments;
         window.__DW_TEST_DATA__.showRelayed(url, kind).then((value) => done({ value }), (e) => done({ message: String(e && e.message || e) }));`,
        `${relay}/${file}`, kind);
      assert.equal(shown.message, undefined, `${file}: ${shown.message}`);
      assert.ok(shown.value.width > 0 && shown.value.height > 0, `${file} has no size: ${JSON.stringify(shown.value)}`);
    }
    const media = await upstream('eightkunMedia');
    assert.deepEqual(media.map((e) => e.path), ['/file_store/1600000001.png', '/file_store/1600000003.webm']);
    const referer = `http://127.0.0.1:${fixture.ports.eightkun}/`;
    for (const e of media) assert.equal(e.headers.referer, referer, e.path);
  } finally {
    await app.close();
  }
});
