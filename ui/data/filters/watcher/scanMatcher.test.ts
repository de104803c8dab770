import { Worker as ThreadWorker } from 'node:worker_threads';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { fakePlatform, flushPlatform } from '../../../test/fakePlatform';
import { regexWorkerMain } from './regexWorkerMain';
import type { MatchWorker } from './scanMatcher';

// The page's worker, run in a real thread so that a runaway pattern really
// blocks it and has to be stopped.
let alive = 0;
let testMessages = 0;
function threadWorker(): MatchWorker {
  const source = `const { parentPort } = require('node:worker_threads');
    const handle = (${regexWorkerMain.toString()})((m) => parentPort.postMessage(m));
    parentPort.on('message', handle);`;
  const thread = new ThreadWorker(source, { eval: true });
  alive += 1;
  const worker: MatchWorker = {
    onmessage: null,
    onerror: null,
    postMessage: (m) => {
      if ((m as { type?: string }).type === 'test') testMessages += 1;
      thread.postMessage(m);
    },
    terminate: () => {
      alive -= 1;
      void thread.terminate();
    },
  };
  thread.on('message', (data) => worker.onmessage?.({ data }));
  thread.on('error', (e) => worker.onerror?.(e));
  return worker;
}

const CATASTROPHIC = '^(a+)+$';
const TRAP = `${'a'.repeat(40)}!`;

describe('matching with a time budget', () => {
  beforeEach(() => {
    alive = 0;
    testMessages = 0;
    fakePlatform.reset();
  });
  afterEach(() => vi.resetModules());

  it('stops a runaway pattern, reports it as overrun and goes on with the others in a fresh worker', async () => {
    const { openScanMatcher, setMatchWorkerFactory } = await import('./scanMatcher');
    setMatchWorkerFactory(threadWorker);
    const matcher = openScanMatcher([CATASTROPHIC, 'b{2}', '('], 300);
    const started = Date.now();
    expect(await matcher.test(0, ['aaa', TRAP])).toBe('overran');
    expect(Date.now() - started).toBeLessThan(5000);
    expect(await matcher.test(1, ['abba', 'abc'])).toEqual([true, false]);
    expect(await matcher.test(2, ['('])).toEqual([false]);
    matcher.close();
    expect(alive).toBe(0);
  });

  it("runs a board's searches from one message, each on its own budget, the rest in a fresh worker after an overrun", async () => {
    const { openScanMatcher, setMatchWorkerFactory } = await import('./scanMatcher');
    setMatchWorkerFactory(threadWorker);
    const matcher = openScanMatcher(['b{2}', CATASTROPHIC, 'c', 'z'], 300);
    const texts = ['abba', TRAP, 'cc'];
    const results = await matcher.testAll(texts, [{ pattern: 0 }, { pattern: 1 }, { pattern: 2, indices: [2, 0] }, { pattern: 3, indices: [] }]);
    expect(results).toEqual([[true, false, false], 'overran', [true, false], []]);
    // The texts went once to the first worker and once to the one after the overrun.
    expect(testMessages).toBe(2);
    expect(await matcher.testAll(texts, [])).toEqual([]);
    matcher.close();
    expect(alive).toBe(0);
  });

  it('a scan records the matches of the other searches and lists the runaway one', async () => {
    vi.resetModules();
    const { useFilterWatcherStore: store } = await import('../filterWatcherStore');
    const { setMatchWorkerFactory } = await import('./scanMatcher');
    setMatchWorkerFactory(threadWorker);
    await flushPlatform();
    fakePlatform.httpHandler = () =>
      new Response(JSON.stringify([{ page: 1, threads: [{ no: 1, sub: TRAP }, { no: 2, sub: 'bb' }] }]));
    store.getState().addPattern(CATASTROPHIC, ['g']);
    store.getState().addPattern('bb', ['g']);
    const [slow, quick] = store.getState().patterns;
    await store.getState().scanAll();
    const s = store.getState();
    expect(s.matches.map((m) => [m.patternId, m.threadNo])).toEqual([[quick.id, 2]]);
    expect(s.overranPatternIds).toEqual([slow.id]);
    expect(s.scanning).toBe(false);
    expect(alive).toBe(0);
  }, 20_000);
});
