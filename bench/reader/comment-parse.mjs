// Benchmark: the comment parser and the renderer's element building over
// every comment of the fixture's 3,000-post thread, over one 60 KB comment of
// unclosed tags and over a few comments of 60,000 tags nested or closed once
// (which a scan must read in linear time), against htmlToText of the same comments (plain
// text extraction, the least any reader does), run side by side. Prints the
// time per post of both and their ratio: the parser's cost over plain text.
//
//   node bench/reader/comment-parse.mjs [--rounds N]
import { resolve } from 'node:path';
import { performance } from 'node:perf_hooks';
import { createBoardData, pageModuleServer, origins, roundsArg, ui } from '../lib/page-modules.mjs';

const rounds = roundsArg(30);
const server = await pageModuleServer();

try {
  const { parseComment } = await server.ssrLoadModule(resolve(ui, 'reader/comment/parseComment.ts'));
  const { drawSegments } = await server.ssrLoadModule(resolve(ui, 'reader/comment/CommentContent.tsx'));
  const { htmlToText } = await server.ssrLoadModule(resolve(ui, 'data/thread/textUtils.ts'));

  const data = createBoardData({ seed: 'driftwell', origins, anchor: 1_700_000_000 });
  const thread = data.thread('4chan', 'g', 100010000).map((p) => p.com ?? '');
  const forms = ['<b>', '<i>', '<s>', '<span class="quote">', '<a href="#p1" class="quotelink">', '<pre class="prettyprint">', '<u>', 'x '];
  let unclosed = '';
  for (let i = 0; unclosed.length < 60 * 1024; i++) unclosed += forms[i % forms.length];
  const props = { showLinkPreviews: true };

  let sink = 0;
  const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
  const cases = [
    { name: `3,000-post thread (${thread.length} comments)`, comments: thread },
    { name: `one ${(unclosed.length / 1024).toFixed(0)} KB comment of unclosed tags`, comments: [unclosed] },
    // Markup that a scan with repeated searches to the end would take quadratic time over.
    { name: '60,000 nested greentext spans, closed at the end', comments: ['<span class="quote">x'.repeat(60000) + '</span>'.repeat(60000)] },
    { name: '60,000 bold tags, closed once at the end', comments: ['<b>x'.repeat(60000) + '</b>'] },
    { name: '60,000 EXIF-note spans, closed once at the end', comments: ['<span class="abbr">x'.repeat(60000) + '</span>'] },
    { name: '60,000 "<" without a ">"', comments: ['<'.repeat(60000)] },
  ];
  console.log(`comment parser: ${rounds} rounds, interleaved with htmlToText of the same comments (median per round)`);
  for (const c of cases) {
    const ours = () => {
      for (const html of c.comments) sink += drawSegments(parseComment(html), props).length;
    };
    const base = () => {
      for (const html of c.comments) sink += htmlToText(html).length;
    };
    for (let i = 0; i < 5; i++) {
      ours();
      base();
    }
    const a = [];
    const b = [];
    for (let i = 0; i < rounds; i++) {
      let t = performance.now();
      ours();
      a.push(performance.now() - t);
      t = performance.now();
      base();
      b.push(performance.now() - t);
    }
    const o = median(a);
    const p = median(b);
    const perPost = (ms) => `${((ms * 1000) / c.comments.length).toFixed(2)} µs/post`;
    console.log(`${c.name.padEnd(50)} parse+elements ${perPost(o).padStart(16)}  htmlToText ${perPost(p).padStart(16)}  ratio ${(o / p).toFixed(2)}`);
  }
  if (sink === -1) console.log('');
} finally {
  await server.close();
}
