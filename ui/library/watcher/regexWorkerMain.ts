// The body of the regex worker. It must stay self-contained (no imports, no
// outside names): tests run the same function in a Node worker thread.
//
// Messages in:  { type: 'compile', patterns: string[] }  (once per worker)
//               { type: 'test', job: number, pattern: number, texts: string[] }
// Messages out: { type: 'ready' }
//               { type: 'result', job: number, hits: boolean[] }
export function regexWorkerMain(post: (message: unknown) => void): (message: any) => void {
  let compiled: (RegExp | null)[] = [];
  return (message) => {
    if (message?.type === 'compile') {
      compiled = (message.patterns as string[]).map((source) => {
        try {
          return new RegExp(source, 'i');
        } catch {
          return null;
        }
      });
      post({ type: 'ready' });
    } else if (message?.type === 'test') {
      const re = compiled[message.pattern] ?? null;
      const hits = (message.texts as string[]).map((text) => (re ? re.test(text) : false));
      post({ type: 'result', job: message.job, hits });
    }
  };
}
