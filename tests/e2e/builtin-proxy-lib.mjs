// What the built-in proxy's end-to-end files share: the sources as the
// engine fixtures serve them, the upstream log of a host key, and the steps a
// user takes through Home, a catalog, a thread, its quote previews and the
// media viewer.
import assert from 'node:assert/strict';
import { appOrigin, saveShot } from './harness.mjs';

export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

/** The page's proxy requests that reached the proxy fixture, a token aside: with the built-in proxy there are none. */
export async function proxiedRequests(fixture) {
  return (await upstream(fixture, 'proxy')).filter((e) => e.path.startsWith('/api/') && e.path !== '/api/auth/token');
}

/** Every request a host key has seen since the last reset, in arrival order. */
export async function upstream(fixture, host) {
  const r = await fetch(`${fixture.control}/upstream-log?host=${host}`);
  return (await r.json()).entries ?? [];
}

/**
 * The six sources through their engines. `board` is read, `other` is a second
 * board of the same source (its catalog answers a challenge); `title` is a
 * board title Home shows; `media` the host keys a post's file may come from;
 * `threadPaths(no)` the engine paths of one thread ({path, query?}) and
 * `catalogPath` the engine path of `other`'s catalog, for the fixture's knobs.
 */
export const SOURCES = [
  {
    source: '4chan', name: '4chan', board: 'g', other: 'sci', title: 'Technology', data: ['fourchanApi'], media: ['fourchanImage'],
    threadPaths: (no) => [{ path: `/g/thread/${no}.json` }],
    catalogPath: { path: '/sci/catalog.json' },
  },
  {
    source: '8kun', name: '8kun', board: 'tech', other: 'v', title: 'Technology', data: ['eightkun'], media: ['eightkunMedia', 'eightkun'],
    threadPaths: (no) => [{ path: `/tech/res/${no}.json` }],
    catalogPath: { path: '/v/catalog.json' },
  },
  {
    source: 'lainchan', name: 'Lainchan', board: 'λ', other: 'sec', title: 'Programming', data: ['lainchan'], media: ['lainchan'],
    threadPaths: (no) => [{ path: `/%CE%BB/res/${no}.json` }],
    catalogPath: { path: '/sec/catalog.json' },
  },
  {
    source: 'endchan', name: 'Endchan', board: 'tech', other: 'art', title: 'Technology', data: ['endchan'], media: ['endchan'],
    threadPaths: (no) => [{ path: `/tech/res/${no}.json` }],
    catalogPath: { path: '/art/catalog.json' },
  },
  {
    source: 'kohlchan', name: 'Kohlchan', board: 'int', other: 'km', title: 'International', data: ['kohlchan'], media: ['kohlchan'],
    threadPaths: (no) => [{ path: `/int/res/${no}.json` }],
    catalogPath: { path: '/km/catalog.json' },
  },
  {
    // img is 2chan's "b" on the img server: the board table names it by its server.
    source: '2chan', name: '2chan/Futaba', board: 'img', other: 'b', title: '二次元裏(img)', data: ['twochanImg'], media: ['twochanImg'],
    threadPaths: (no) => [
      { path: `/b/res/${no}.htm`, service: 'twochanImg' },
      { path: '/b/futaba.php', query: `res=${no}`, service: 'twochanImg' },
    ],
    catalogPath: { path: '/b/futaba.php', query: 'mode=cat', service: 'twochanMay' },
  },
];

/** Moves the pointer onto the middle of the element `css` names. */
export async function pointAt(session, css) {
  const [x, y] = await session.execute(
    `const e = document.querySelector(${JSON.stringify(css)}); e.scrollIntoView({ block: 'center' });
     const r = e.getBoundingClientRect(); return [Math.round(r.left + r.width / 2), Math.round(r.top + r.height / 2)];`,
  );
  await session.mouse([{ type: 'pointerMove', origin: 'viewport', x, y, duration: 0 }]);
  await session.releaseActions();
}

const CARDS = '[data-testid=catalog-card], [data-testid=thread-card]';

/** Opens a board's catalog; answers the thread numbers of its cards, in order. */
export async function openCatalog(session, board) {
  await session.get(`${appOrigin}/board/${encodeURIComponent(board)}`);
  await session.waitFor(`return document.querySelectorAll(${JSON.stringify(CARDS)}).length > 0`, { timeout: 30000 }).catch(async (e) => {
    throw new Error(`${e.message}\n--- the page shows ---\n${await session.execute('return document.querySelector("main")?.innerText.slice(0, 600)')}`);
  });
  return session.execute(`return [...document.querySelectorAll(${JSON.stringify(CARDS)})].map((c) => Number(c.dataset.thread)).filter(Boolean)`);
}

/** Opens a thread and waits for its posts; answers the numbers of the posts shown. */
export async function openThread(session, board, no, min = 2) {
  await session.get(`${appOrigin}/board/${encodeURIComponent(board)}/thread/${no}`);
  await session.waitFor(`return document.querySelectorAll('[data-testid=thread-rows] article[data-post-no]').length >= ${min}`, { timeout: 30000 });
  return session.execute('return [...document.querySelectorAll("[data-testid=thread-rows] article[data-post-no]")].map((a) => Number(a.dataset.postNo))');
}

/** Points at a quote link to a post of the thread shown and waits for that post's preview; answers the post's number. */
export async function openQuotePreview(session) {
  const target = await session.execute(
    `const shown = new Set([...document.querySelectorAll('[data-testid=thread-rows] article[data-post-no]')].map((a) => a.dataset.postNo));
     const link = [...document.querySelectorAll('[data-testid=thread-rows] .comment-content button[data-quote]')].find((b) => shown.has(b.dataset.quote));
     if (!link) return null;
     link.setAttribute('data-probe', 'quote'); return link.dataset.quote;`,
  );
  assert.ok(target, 'the thread shows a quote link to one of its posts');
  await pointAt(session, '[data-probe=quote]');
  await session.waitFor(`return !!document.querySelector('[data-quote-preview="${target}"]')`, { timeout: 10000 });
  return Number(target);
}

/**
 * Opens the media viewer on the first post's picture that is shown in the
 * thread (a covered one is uncovered first) and waits until the full file is
 * drawn. Answers the viewer's file line.
 */
export async function openFirstPicture(session) {
  const css = '[data-testid=thread-rows] button[data-media-state]';
  await session.waitFor(`return !!document.querySelector(${JSON.stringify(css)})`, { timeout: 20000 });
  for (let i = 0; i < 3; i++) {
    const opened = await session.execute(
      `const b = document.querySelector(${JSON.stringify(css)}); b.scrollIntoView({ block: 'center' }); b.click();
       return !!document.querySelector("[role=dialog][aria-label='Media viewer']");`,
    );
    if (opened) break;
    await sleep(300);
  }
  await session.waitFor("return !!document.querySelector(\"[role=dialog][aria-label='Media viewer']\")", { timeout: 10000 });
  await session.waitFor('return document.querySelector("[data-testid=media-quality]")?.textContent === "HD ready" || !!document.querySelector("[role=dialog] video")', { timeout: 30000 });
}

export async function closeViewer(session) {
  await session.execute("window.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true, cancelable: true }))");
  await session.waitFor("return !document.querySelector(\"[role=dialog][aria-label='Media viewer']\")");
}

/** The text of the page's main area once it holds `text`. */
export async function waitForText(session, text, timeout = 30000) {
  await session.waitFor(`return document.body.innerText.includes(${JSON.stringify(text)})`, { timeout });
  return session.execute('return document.body.innerText');
}

export { saveShot };
