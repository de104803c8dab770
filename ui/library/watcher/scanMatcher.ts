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

export interface ScanMatcher {
  /** For each text, whether pattern number `pattern` matches it. */
  test(pattern: number, texts: string[]): Promise<TestResult>;
  close(): void;
}

function inlineMatcher(patterns: string[]): ScanMatcher {
  let result: TestResult = [];
  const handle = regexWorkerMain((m: any) => {
    if (m.type === 'result') result = m.hits;
  });
  handle({ type: 'compile', patterns });
  return {
    async test(pattern, texts) {
      handle({ type: 'test', job: 0, pattern, texts });
      return result;
    },
    close() {},
  };
}

export function openScanMatcher(patterns: string[], budgetMs: number = MATCH_BUDGET_MS): ScanMatcher {
  const make = factory === undefined ? defaultFactory() : factory;
  if (!make) return inlineMatcher(patterns);

  let worker: MatchWorker | null = null;
  let ready: Promise<boolean> | null = null;
  let jobs = 0;
  let pending: { job: number; resolve: (r: TestResult) => void } | null = null;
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
        else if (m?.type === 'result' && pending && m.job === pending.job) {
          const p = pending;
          pending = null;
          p.resolve(m.hits);
        }
      };
      worker.onerror = () => {
        onReady?.(false);
        if (pending) {
          const p = pending;
          pending = null;
          p.resolve('overran');
        }
        stop();
      };
      worker.postMessage({ type: 'compile', patterns });
    });
    return ready;
  };

  return {
    async test(pattern, texts) {
      if (!(await start()) || !worker) return 'overran';
      const job = ++jobs;
      const live = worker;
      return new Promise<TestResult>((resolve) => {
        const timer = setTimeout(() => {
          if (pending?.job !== job) return;
          pending = null;
          if (worker === live) stop();
          resolve('overran');
        }, budgetMs);
        pending = {
          job,
          resolve: (r) => {
            clearTimeout(timer);
            resolve(r);
          },
        };
        live.postMessage({ type: 'test', job, pattern, texts });
      });
    },
    close: stop,
  };
}
