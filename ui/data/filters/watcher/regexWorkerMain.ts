// The body of the regex worker. It must stay self-contained (no imports, no
// outside names): tests run the same function in a Node worker thread.
//
// Messages in:  { type: 'compile', patterns: string[] }  (once per worker)
//               { type: 'test', job: number, texts: string[], tests: { pattern: number, indices?: number[] }[] }
//                 (one board's texts, sent once, and the searches to run over them;
//                 indices picks the texts of a search, all of them when absent)
// Messages out: { type: 'ready' }
//               { type: 'result', job: number, index: number, hits: boolean[] }
//                 (one per search, in order, as soon as it has run; hits follow its indices)
//
// `compile` makes a pattern's matcher (the page's worker passes the
// linear-time engine's); without it the patterns run on RegExp with "i".
export function regexWorkerMain(
  post: (message: unknown) => void,
  compile?: (source: string) => { test(text: string): boolean } | null,
): (message: any) => void {
  let compiled: ({ test(text: string): boolean } | null)[] = [];
  return (message) => {
    if (message?.type === 'compile') {
      compiled = (message.patterns as string[]).map((source) => {
        try {
          return compile ? compile(source) : new RegExp(source, 'i');
        } catch {
          return null;
        }
      });
      post({ type: 'ready' });
    } else if (message?.type === 'test') {
      const texts = message.texts as string[];
      (message.tests as { pattern: number; indices?: number[] }[]).forEach((t, index) => {
        const re = compiled[t.pattern] ?? null;
        const picked = t.indices ? t.indices.map((i) => texts[i]) : texts;
        post({ type: 'result', job: message.job, index, hits: picked.map((text) => (re ? re.test(text) : false)) });
      });
    }
  };
}
