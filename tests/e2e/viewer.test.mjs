// The media viewer in the real host: opened on fixture images, it steps with
// the arrow keys, zooms, plays a WebM video, queues a download into the test
// home's Downloads folder, and closes on Escape. Saves screenshots of an image
// and a video in the viewer.
//
//   DW_TEST_BUILD=build/test xvfb-run -a node --test tests/e2e/viewer.test.mjs
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
import { appOrigin, launchApp, makeHome, openedUrls, runInPage, saveShot } from './harness.mjs';
import { fixtureForFile } from './perFile.mjs';

const fixture = fixtureForFile();

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const basePort = Number(process.env.DW_FIXTURE_BASE_PORT || 28100);
const apiHost = `http://127.0.0.1:${basePort + 1}`;
const imageHost = `http://127.0.0.1:${basePort + 2}`;

const inPage = (session, body) => runInPage(session, ['__DW_TEST_LIBRARY__.stores'], body);

const press = (session, key) =>
  session.execute(`window.dispatchEvent(new KeyboardEvent('keydown', { key: ${JSON.stringify(key)}, bubbles: true, cancelable: true }))`);
const text = (session, id) => session.execute(`return document.querySelector('[data-testid=${id}]')?.textContent ?? null`);

test('viewer: steps, zooms, plays a video, downloads and closes', async () => {
  const home = makeHome('dw-e2e-viewer-');
  const app = await launchApp({ home });
  try {
    const { session } = app;
    await inPage(session, `async (s) => {
      const base = ${JSON.stringify(imageHost)};
      const item = (tim, ext, type) => ({
        url: base + '/g/' + tim + ext, thumbnailUrl: base + '/g/' + tim + 's.jpg', type,
        post: { no: tim % 1000, resto: 100, ext, time: 1700000000 }, boardId: 'g', filename: 'pic' + (tim % 1000), width: 800, height: 600, fileSize: 123456,
      });
      s.mediaViewer.getState().openMedia([
        item(1700000000001, '.jpg', 'image'),
        item(1700000000002, '.jpg', 'image'),
        item(1700000000003, '.webm', 'video'),
      ], 0);
    }`);
    await session.waitFor('return document.querySelector("[data-testid=media-position]")?.textContent === "1 / 3"');
    await session.waitFor('return document.querySelector("[data-testid=media-quality]")?.textContent === "HD ready"', 15000);

    await press(session, 'ArrowRight');
    assert.equal(await text(session, 'media-position'), '2 / 3');
    await press(session, '+');
    await press(session, '+');
    assert.equal(await text(session, 'media-zoom'), '225%');
    await session.waitFor('return document.querySelector("[data-testid=media-quality]")?.textContent === "HD ready"', 15000);
    await press(session, '0');
    await sleep(400);
    await saveShot(session, 'viewer-image');

    await session.execute('document.querySelector("[aria-label=Download]").click()');
    const images = join(home, 'Downloads', 'Driftwell', 'Images');
    for (let i = 0; i < 100 && !(existsSync(images) && readdirSync(images).some((f) => f.endsWith('.jpg') && !f.includes('.part'))); i++) await sleep(100);
    assert.ok(readdirSync(images).includes('driftwell_g_100_2_pic2.jpg'), readdirSync(images).join(','));

    await press(session, 'ArrowRight');
    await session.waitFor('return !!document.querySelector("video")?.src');
    await session.execute('const v = document.querySelector("video"); v.muted = true; v.play();');
    await session.waitFor('const v = document.querySelector("video"); return !!v && v.currentTime > 0 && !v.paused', 15000);
    await saveShot(session, 'viewer-video');

    await press(session, 'Escape');
    await session.waitFor('return !document.querySelector("[role=dialog][aria-label=\'Media viewer\']")');
  } finally {
    await app.close();
  }
});

// A thread of /po/ whose opening post carries a PDF (the data is seeded, so
// look it up rather than fixing a number).
async function pdfThread() {
  const pages = await (await fetch(`${apiHost}/po/catalog.json`)).json();
  for (const page of pages) for (const t of page.threads) if (t.ext === '.pdf') return t;
  throw new Error('no /po/ thread opens with a PDF');
}

// Whether a message from a framed document reached the page within a while.
const framedMessage = (session, frameSrcJs, ms = 2500) =>
  session.executeAsync(`
    const done = arguments[arguments.length - 1];
    let got = null;
    window.addEventListener('message', (e) => { got = String(e.data); });
    const frame = document.createElement('iframe');
    frame.src = ${frameSrcJs};
    document.body.appendChild(frame);
    setTimeout(() => { frame.remove(); done(got); }, ${ms});
  `);

test('viewer: a PDF of a thread shows in its frame; frames show only PDFs and never take the main view', async () => {
  await fixture.post('reset');
  const thread = await pdfThread();
  const pdfUrl = `${imageHost}/po/${thread.tim}.pdf`;
  const home = makeHome('dw-e2e-viewer-pdf-');
  const app = await launchApp({ home });
  try {
    const { session } = app;
    await session.get(`${appOrigin}/board/po/thread/${thread.no}`);
    await session.waitFor(`return !!document.querySelector('#p${thread.no} button[data-media-state]')`, { timeout: 40000 });
    await session.click(await session.find(`#p${thread.no} button[data-media-state]`));
    await session.waitFor(`return document.querySelector('iframe[title=PDF]')?.getAttribute('src') === ${JSON.stringify(pdfUrl)}`);
    for (let i = 0; i < 50 && (await fixture.counts()).counts[`fourchanImage GET /po/${thread.tim}.pdf`] === undefined; i++) await sleep(100);
    // The frame's document is another origin's: only the picture shows that
    // the built-in viewer drew the page (it takes a few seconds here).
    await sleep(6000);
    await saveShot(session, 'viewer-pdf');

    // The same kinds of address can never take the main view.
    const blobPdf = `URL.createObjectURL(new Blob([${JSON.stringify('%PDF-1.4\n%%EOF\n')}], { type: 'application/pdf' }))`;
    const dataPdf = JSON.stringify(`data:application/pdf;base64,${Buffer.from('%PDF-1.4\n%%EOF\n').toString('base64')}`);
    for (const target of [JSON.stringify(pdfUrl), blobPdf, dataPdf]) {
      await session.execute(`location.href = ${target}`);
      await sleep(1500);
      assert.equal(await session.execute('return location.origin + location.pathname'), `${appOrigin}/board/po/thread/${thread.no}`);
    }
    assert.ok(await session.execute('return !!document.querySelector("iframe[title=PDF]")'));

    // A page under a media host's address, or in one of our object URLs, is
    // refused as a frame: its script never runs.
    await fixture.post('fault', {
      service: 'fourchanImage', path: '/po/1.pdf', status: 200, contentType: 'text/html',
      body: '<script>parent.postMessage("media-host page ran", "*")</script>',
    });
    assert.equal(await framedMessage(session, JSON.stringify(`${imageHost}/po/1.pdf`)), null);
    assert.equal(
      await framedMessage(session, `URL.createObjectURL(new Blob(['<script>parent.postMessage("object page ran", "*")</' + 'script>'], { type: 'text/html' }))`),
      null,
    );
    assert.equal(await framedMessage(session, JSON.stringify('data:text/html,<script>parent.postMessage("data page ran", "*")</script>')), null);
    assert.deepEqual(openedUrls(home), []);
  } finally {
    await app.close();
  }
});

// A PDF of a relayed source comes as bytes; its frame gets them as a data:
// URL of the PDF type, which may never take the main view either.
test('viewer: a relayed PDF shows in its frame; relayed bytes that are not a PDF are refused', async () => {
  await fixture.post('reset');
  const relay = `http://127.0.0.1:${fixture.ports.proxy}/api/img/8kun/file_store`;
  const notPdf = '/api/img/8kun/file_store/1700000000030.pdf';
  await fixture.post('fault', {
    path: notPdf, status: 200, contentType: 'application/pdf',
    body: '<script>parent.postMessage("relayed page ran", "*")</script>',
  });
  const home = makeHome('dw-e2e-viewer-relayed-pdf-');
  const app = await launchApp({ home });
  try {
    const { session } = app;
    await inPage(session, `async (s) => {
      window.addEventListener('message', (e) => { window.__framedMessage = String(e.data); });
      const item = (tim) => ({
        url: ${JSON.stringify(relay)} + '/' + tim + '.pdf', thumbnailUrl: ${JSON.stringify(relay)} + '/' + tim + 's.jpg', type: 'pdf',
        post: { no: tim % 1000, resto: 100, ext: '.pdf', time: 1700000000 }, boardId: 'tech', filename: 'doc' + (tim % 1000), width: 320, height: 120,
      });
      s.mediaViewer.getState().openMedia([item(1700000000010), item(1700000000030)], 0);
    }`);
    await session.waitFor('return (document.querySelector("iframe[title=PDF]")?.getAttribute("src") ?? "").startsWith("data:application/pdf;base64,JVBERi0")', { timeout: 15000 });
    // Only the picture shows that the built-in viewer drew the page.
    await sleep(6000);
    await saveShot(session, 'viewer-pdf-relayed');

    const dataPdf = await session.execute('return document.querySelector("iframe[title=PDF]").getAttribute("src")');
    await session.execute(`location.href = ${JSON.stringify(dataPdf)}`);
    await sleep(1500);
    assert.equal(await session.execute('return location.origin + location.pathname'), `${appOrigin}/`);

    await press(session, 'ArrowRight');
    await session.waitFor('return document.querySelector("[role=alert]")?.textContent === "This file is not a PDF, so it is not shown."', { timeout: 15000 });
    assert.equal(await session.execute('return !!document.querySelector("iframe[title=PDF]")'), false);
    await sleep(1000);
    assert.equal(await session.execute('return window.__framedMessage ?? null'), null);
    assert.deepEqual(openedUrls(home), []);
  } finally {
    await app.close();
  }
});

test('viewer: a full image that fails keeps its preview and says "Preview"', async () => {
  await fixture.post('reset');
  await fixture.post('fault', { service: 'fourchanImage', path: '/g/1700000000011.jpg', status: 404 });
  const app = await launchApp({ home: makeHome('dw-e2e-viewer-preview-') });
  try {
    const { session } = app;
    await inPage(session, `async (s) => {
      const base = ${JSON.stringify(imageHost)};
      s.mediaViewer.getState().openMedia([{
        url: base + '/g/1700000000011.jpg', thumbnailUrl: base + '/g/1700000000011s.jpg', type: 'image',
        post: { no: 11, resto: 100, ext: '.jpg', time: 1700000000 }, boardId: 'g', filename: 'broken', width: 800, height: 600,
      }], 0);
    }`);
    await session.waitFor('return document.querySelector("[data-testid=media-quality]")?.textContent === "Preview"', { timeout: 15000 });
    await session.waitFor('const b = document.querySelector("[data-testid=media-base]"); return !!b && b.complete && b.naturalWidth > 0');
    assert.equal(await session.execute('return document.querySelector("[data-testid=media-base]").getAttribute("src")'), `${imageHost}/g/1700000000011s.jpg`);
    assert.equal(await session.execute('return !!document.querySelector("[data-testid=media-full]")'), false);
    await saveShot(session, 'viewer-preview-kept');
  } finally {
    await app.close();
  }
});
