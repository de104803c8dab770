// What the page's own code spends on the fixture's giant comments (the
// hostilePosts thread), piece by piece, outside the host: reading the answer
// (JSON.parse), taking the posts in (threadPosts), the reply maps, the
// comment parser's first part (what a post draws until "Show all") against
// the whole comment (what it drew before), the plain text that filters and
// search read. Milliseconds, median of the rounds.
//
//   node bench/reader/giant-posts-parts.mjs [--rounds N]
import { resolve } from 'node:path';
import { performance } from 'node:perf_hooks';
import { pageModuleServer, repo, roundsArg, ui } from '../lib/page-modules.mjs';

const rounds = roundsArg(5);
const server = await pageModuleServer();
const { hostileThreadPosts } = await import(resolve(repo, 'tests/fixtures/data/hostile.mjs'));

try {
  const api = await server.ssrLoadModule(resolve(ui, 'data/api/catalogEntries.ts'));
  const thread = await server.ssrLoadModule(resolve(ui, 'data/thread/index.ts'));
  const comment = await server.ssrLoadModule(resolve(ui, 'reader/comment/parseComment.ts'));
  const body = JSON.stringify({ posts: hostileThreadPosts(100020000) });
  const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
  const time = (run) => {
    const times = [];
    for (let r = 0; r < rounds; r++) {
      const t = performance.now();
      run();
      times.push(performance.now() - t);
    }
    return median(times);
  };
  let sink = 0;
  const posts = api.threadPosts(JSON.parse(body).posts);
  const giants = posts.filter((p) => p.com.length > 100_000);
  console.log(`answer of ${(body.length / 2 ** 20).toFixed(1)} MiB, ${posts.length} posts (${giants.length} giant); ms, median of ${rounds}`);
  console.log(`JSON.parse of the answer          ${time(() => (sink += JSON.parse(body).posts.length)).toFixed(1)}`);
  console.log(`threadPosts                       ${time(() => (sink += api.threadPosts(JSON.parse(body).posts).length)).toFixed(1)} (parse included)`);
  if (thread.buildReplyMaps) console.log(`reply maps                        ${time(() => (sink += thread.buildReplyMaps(posts).replyMap.size)).toFixed(1)}`);
  for (const [name, p] of [['4 MiB word', giants[0]], ['50,000 quote links', giants[1]], ['200,000 line breaks', giants[2]]]) {
    const part = time(() => (sink += comment.parseCommentStart(p.com).segments.length));
    const whole = time(() => (sink += comment.parseComment(p.com).length));
    const text = time(() => (sink += thread.htmlToText(p.com).length));
    console.log(`${name.padEnd(22)} first part ${part.toFixed(1).padStart(7)}  whole ${whole.toFixed(1).padStart(7)}  plain text ${text.toFixed(1).padStart(7)}`);
  }
  if (sink === -1) console.log('');
} finally {
  await server.close();
}
