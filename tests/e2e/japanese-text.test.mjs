// Japanese boards draw with real glyphs: the subject and comment of 2chan's
// sticky thread come out in a Japanese face (not as the boxes of a font
// without those characters), and its Shift_JIS art in a face with the
// proportional metrics such art is drawn for. Saves a screenshot of the thread.
//
//   xvfb-run -a -s "-noreset -screen 0 1400x900x24" node --test tests/e2e/japanese-text.test.mjs
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { appOrigin, homeWithSettings, launchApp, saveShot } from './harness.mjs';
import { fixtureForFile } from './perFile.mjs';

fixtureForFile({ updateBanner: false });

const STICKY = 1200000000;

// Width of `text` in the element's own font beside the same number of
// characters no font has (each drawn as the missing-glyph box).
const MEASURE = `
  const [selector, text] = arguments;
  const el = document.querySelector(selector);
  if (!el) return null;
  const ctx = document.createElement('canvas').getContext('2d');
  const style = getComputedStyle(el);
  ctx.font = style.fontSize + ' ' + style.fontFamily;
  const boxes = String.fromCodePoint(0x10fffd).repeat([...text].length);
  return { family: style.fontFamily, text: ctx.measureText(text).width, boxes: ctx.measureText(boxes).width };
`;

test('a Japanese thread is drawn with Japanese glyphs and its art with Mona', async () => {
  // Sources other than 4chan are offered only with NSFW content shown (a stored
  // 2chan with it hidden loads as 4chan); /nov/ itself is a work-safe board.
  const app = await launchApp({ home: homeWithSettings({ selectedSource: '2chan', showNsfw: true }) });
  try {
    const { session } = app;
    await session.get(`${appOrigin}/board/nov/thread/${STICKY}`);
    await session.waitFor('return !!document.querySelector("[data-testid=thread-rows] .sjis-art")', { timeout: 30000 });
    await saveShot(session, 'japanese-thread');
    const comment = await session.execute(MEASURE, '.comment-content', 'このスレッドは試験用です');
    assert.ok(comment, 'the comment is there');
    assert.ok(Math.abs(comment.text - comment.boxes) > 1, `comment glyphs are not boxes: ${JSON.stringify(comment)}`);
    const art = await session.execute(MEASURE, '.sjis-art', '（　´∀｀）＜　ようこそ');
    assert.match(art.family, /^"?Mona"?,/, 'the art names Mona first');
    assert.ok(Math.abs(art.text - art.boxes) > 1, `art glyphs are not boxes: ${JSON.stringify(art)}`);
    const mona = await session.execute(`
      const ctx = document.createElement('canvas').getContext('2d');
      const w = (font) => { ctx.font = font; return ctx.measureText('（　´∀｀）＜').width; };
      return { mona: w('16px Mona'), fallback: w('16px serif') };`);
    assert.notEqual(mona.mona, mona.fallback, 'Mona is installed and has metrics of its own');
  } finally {
    await app.close();
  }
});
