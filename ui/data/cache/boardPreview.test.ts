import { beforeEach, describe, expect, it, vi } from 'vitest';
import { fakePlatform } from '../../test/fakePlatform';

async function fresh() {
  vi.resetModules();
  return import('./boardPreview');
}

/** Answers every catalog request with `body` (a JSON text), counting the requests. */
function serveCatalog(body: string) {
  fakePlatform.httpHandler = (request) =>
    new URL(request.url).pathname.endsWith('/catalog.json') ? new Response(body, { headers: { 'content-type': 'application/json' } }) : new Response('', { status: 404 });
}

const page = (n: number, threads: unknown[]) => ({ page: n, threads });
const op = (no: number, fields: Record<string, unknown> = {}) => ({ no, time: 1, ...fields });

beforeEach(() => fakePlatform.reset());

describe('loadBoardPreview', () => {
  // [what, catalog answer, the picture's tim or null]
  const cases: [string, string, number | null][] = [
    ['the first opening post with a file', JSON.stringify([page(1, [op(1), op(2, { tim: 22 }), op(3, { tim: 33 })])]), 22],
    ['a deleted file is passed over', JSON.stringify([page(1, [op(1, { tim: 11, filedeleted: 1 }), op(2, { tim: 22 })])]), 22],
    ['a later page when the first has no file', JSON.stringify([page(1, [op(1), op(2)]), page(2, [op(3, { tim: 33 })])]), 33],
    // As in the catalog's view: a thread number seen on an earlier page is dropped.
    ['a thread repeated on a later page is not taken', JSON.stringify([page(1, [op(1)]), page(2, [op(1, { tim: 11 }), op(4, { tim: 44 })])]), 44],
    ['entries without a thread number or not objects are passed over', JSON.stringify([page(1, [null, 'x', { tim: 5 }, op(6, { tim: 66 })])]), 66],
    ['a tim that is no number is no file', JSON.stringify([page(1, [op(1, { tim: 'abc' }), op(2, { tim: '22' })])]), 22],
    ['no post with a file', JSON.stringify([page(1, [op(1)]), page(2, [])]), null],
    ['an answer that is no list of pages', JSON.stringify({ error: 'nope' }), null],
    ['an answer that is no JSON', 'not json', null],
    // The pages after the picture's are not read, so a fault there costs nothing.
    ['a broken page after the picture', `[${JSON.stringify(page(1, [op(1, { tim: 11 })]))},{"page":2,"threads":[`, 11],
    ['a broken page before any picture', `[${JSON.stringify(page(1, [op(1)]))},{"page":2,"threads":[`, null],
  ];
  it.each(cases)('%s', async (_what, body, tim) => {
    serveCatalog(body);
    const { loadBoardPreview } = await fresh();
    const preview = await loadBoardPreview('g', true);
    if (tim === null) expect(preview).toBeNull();
    else expect(preview).toMatchObject({ tim: expect.anything(), url: expect.stringContaining(`/g/${tim}s.jpg`) });
  });

  it('reads the catalog only as far as the picture, and cancels the rest of its body', async () => {
    // Text that is not ASCII before the picture, cut inside its characters by the pieces.
    const first = page(1, [op(1, { com: 'é ∑ 😀 '.repeat(40) }), op(2, { tim: 22 })]);
    const later = Array.from({ length: 40 }, (_, i) => page(i + 2, Array.from({ length: 50 }, (_, k) => op(100 * i + k + 3, { tim: 9, com: 'x'.repeat(200) }))));
    const bytes = new TextEncoder().encode(JSON.stringify([first, ...later]));
    const served = { bytes: 0, cancelled: false };
    fakePlatform.httpHandler = () =>
      new Response(
        new ReadableStream<Uint8Array>(
          {
            pull(controller) {
              if (served.bytes >= bytes.length) return controller.close();
              const piece = bytes.subarray(served.bytes, served.bytes + 1021);
              served.bytes += piece.length;
              controller.enqueue(piece);
            },
            cancel() {
              served.cancelled = true;
            },
          },
          { highWaterMark: 0 },
        ),
      );
    const { loadBoardPreview } = await fresh();
    expect(await loadBoardPreview('g', true)).toMatchObject({ tim: 22 });
    expect(served.cancelled).toBe(true);
    expect(served.bytes).toBeLessThan(new TextEncoder().encode(JSON.stringify(first)).length + 32 * 1024);
    expect(bytes.length).toBeGreaterThan(400 * 1024);
  });

  it('keeps a found picture for the run and asks again after none', async () => {
    serveCatalog(JSON.stringify([page(1, [op(1)])]));
    const { loadBoardPreview, boardPreviewCache } = await fresh();
    expect(await loadBoardPreview('g', true)).toBeNull();
    serveCatalog(JSON.stringify([page(1, [op(2, { tim: 22 })])]));
    expect(await loadBoardPreview('g', true)).toMatchObject({ tim: 22 });
    expect(await loadBoardPreview('g', true)).toMatchObject({ tim: 22 });
    expect(fakePlatform.requests).toHaveLength(2);
    // Board pictures are fetched ahead: nobody waits for them.
    expect(fakePlatform.requests.every((r) => r.headers.get('X-Driftwell-Background') === '1')).toBe(true);
    expect(boardPreviewCache.size).toBe(1);
  });

  it('keeps the most recently used pictures only, up to its bound', async () => {
    serveCatalog(JSON.stringify([page(1, [op(1, { tim: 11 })])]));
    const { loadBoardPreview, boardPreviewCache, boardPreviewKey, BOARD_PREVIEW_ENTRIES } = await fresh();
    const boards = Array.from({ length: BOARD_PREVIEW_ENTRIES + 1 }, (_, i) => `b${i}`);
    for (const board of boards.slice(0, -1)) await loadBoardPreview(board, true);
    // A look at the first makes it the most recent: the second goes when one more is kept.
    expect(await loadBoardPreview('b0', true)).toMatchObject({ tim: 11 });
    await loadBoardPreview(boards.at(-1)!, true);
    expect(boardPreviewCache.size).toBe(BOARD_PREVIEW_ENTRIES);
    expect(boardPreviewCache.has(boardPreviewKey('b0', true))).toBe(true);
    expect(boardPreviewCache.has(boardPreviewKey('b1', true))).toBe(false);
    expect(fakePlatform.requests).toHaveLength(BOARD_PREVIEW_ENTRIES + 1);
  });
});
