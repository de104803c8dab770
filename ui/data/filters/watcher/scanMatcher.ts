// Tests the texts of a scan against saved patterns with a time budget. The
// patterns run in a worker, compiled once when the matcher opens; a test that
// overruns its budget stops the worker (the only way to stop a runaway
// regular expression), counts as failing, and a fresh worker takes the next
// test. Where no worker can be made, the patterns run here without a budget.
import { regexWorkerMain } from './regexWorkerMain';

export const MATCH_BUDGET_MS = 1500;
const START_BUDGET_MS = 10_000;

/** The worker side as the matcher needs it (a DOM Worker fits). */
export interface MatchWorker {
  postMessage(message: unknown): void;
  terminate(): void;
  onmessage: ((event: { data: any }) => void) | null;
  onerror: ((event: unknown) => void) | null;
}

export type WorkerFactory = () => MatchWorker;

function defaultFactory(): WorkerFactory | null {
  if (typeof Worker === 'undefined') return null;
  return () => new Worker(new URL('./regexWorker.ts', import.meta.url), { type: 'module' }) as unknown as MatchWorker;
}

let factory: WorkerFactory | null | undefined;

/** Replaces how workers are made (tests); null runs the patterns in place, undefined restores the default. */
export function setMatchWorkerFactory(next: WorkerFactory | null | undefined): void {
  factory = next;
}

/** 'overran' when the pattern ran out of time (or the worker failed). */
export type TestResult = boolean[] | 'overran';

/** One search over a board's texts: pattern number `pattern`, over the texts at `indices` (all when absent). */
export interface MatchTest {
  pattern: number;
  indices?: number[];
}

export interface ScanMatcher {
  /** For each text, whether pattern number `pattern` matches it. */
  test(pattern: number, texts: string[]): Promise<TestResult>;
  /**
   * Runs several searches over one board's texts, which go to the worker once.
   * Each search has its own budget; after an overrun the rest go on in a fresh worker.
   * One result per test, in order, each following the test's indices.
   */
  testAll(texts: string[], tests: MatchTest[]): Promise<TestResult[]>;
  close(): void;
}

/** Makes a pattern's matcher, or null for one that cannot run. */
export type PatternCompiler = (source: string) => { test(text: string): boolean } | null;

function inlineMatcher(patterns: string[], compile?: PatternCompiler): ScanMatcher {
  let results: boolean[][] = [];
  const handle = regexWorkerMain((m: any) => {
    if (m.type === 'result') results[m.index] = m.hits;
  }, compile);
  handle({ type: 'compile', patterns });
  const testAll = async (texts: string[], tests: MatchTest[]) => {
    results = [];
    handle({ type: 'test', job: 0, texts, tests });
    return tests.map((_, k) => results[k] ?? []);
  };
  return {
    testAll,
    async test(pattern, texts) {
      return (await testAll(texts, [{ pattern }]))[0];
    },
    close() {},
  };
}

interface Pending {
  job: number;
  part(index: number, hits: boolean[]): void;
  fail(): void;
}

/**
 * `compile` is used where the patterns run in place (no worker); a worker
 * brings its own.
 */
export function openScanMatcher(patterns: string[], budgetMs: number = MATCH_BUDGET_MS, compile?: PatternCompiler): ScanMatcher {
  const make = factory === undefined ? defaultFactory() : factory;
  if (!make) return inlineMatcher(patterns, compile);

  let worker: MatchWorker | null = null;
  let ready: Promise<boolean> | null = null;
  let jobs = 0;
  let pending: Pending | null = null;
  let onReady: ((ok: boolean) => void) | null = null;

  const stop = () => {
    worker?.terminate();
    worker = null;
    ready = null;
  };

  const start = (): Promise<boolean> => {
    if (ready) return ready;
    ready = new Promise<boolean>((resolve) => {
      const timer = setTimeout(() => finish(false), START_BUDGET_MS);
      const finish = (ok: boolean) => {
        clearTimeout(timer);
        onReady = null;
        if (!ok) stop();
        resolve(ok);
      };
      onReady = finish;
      try {
        worker = make();
      } catch {
        finish(false);
        return;
      }
      worker.onmessage = (event) => {
        const m = event.data;
        if (m?.type === 'ready') onReady?.(true);
        else if (m?.type === 'result' && pending && m.job === pending.job) pending.part(m.index, m.hits);
      };
      worker.onerror = () => {
        onReady?.(false);
        if (pending) {
          const p = pending;
          pending = null;
          p.fail();
        }
        stop();
      };
      worker.postMessage({ type: 'compile', patterns });
    });
    return ready;
  };

  // Runs tests in the current worker until all have answered or one overruns:
  // answers the results it got, in order (an overrun one last, as 'overran').
  const runInWorker = (texts: string[], tests: MatchTest[]): Promise<TestResult[]> => {
    const job = ++jobs;
    const live = worker!;
    const got: TestResult[] = [];
    return new Promise<TestResult[]>((resolve) => {
      let timer: ReturnType<typeof setTimeout>;
      const end = () => {
        clearTimeout(timer);
        if (pending?.job === job) pending = null;
        resolve(got);
      };
      const arm = () => {
        clearTimeout(timer);
        timer = setTimeout(() => {
          if (pending?.job !== job) return;
          pending = null;
          if (worker === live) stop();
          got.push('overran');
          resolve(got);
        }, budgetMs);
      };
      pending = {
        job,
        part: (index, hits) => {
          if (index !== got.length) return;
          got.push(hits);
          if (got.length === tests.length) end();
          else arm();
        },
        fail: () => {
          got.push('overran');
          end();
        },
      };
      arm();
      live.postMessage({ type: 'test', job, texts, tests });
    });
  };

  const testAll = async (texts: string[], tests: MatchTest[]): Promise<TestResult[]> => {
    const results: TestResult[] = [];
    while (results.length < tests.length) {
      if (!(await start()) || !worker) {
        while (results.length < tests.length) results.push('overran');
        break;
      }
      results.push(...(await runInWorker(texts, tests.slice(results.length))));
    }
    return results;
  };

  return {
    testAll,
    async test(pattern, texts) {
      return (await testAll(texts, [{ pattern }]))[0];
    },
    close: stop,
  };
}
