import { act, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { MemoryRouter, Route, Routes, useNavigate } from 'react-router';
import { beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { fakePlatform, flushPlatform } from '../../test/fakePlatform';

const SETTINGS = 'driftwell-settings-v1';

// Every card of the catalog draws its media through this hook: its calls count the cards rendered.
const cardRenders = vi.hoisted(() => ({ count: 0 }));
vi.mock('../cards/useCardMedia', async (importOriginal) => {
  const real = await importOriginal<typeof import('../cards/useCardMedia')>();
  return {
    ...real,
    useCardMedia: (...args: Parameters<typeof real.useCardMedia>) => {
      cardRenders.count++;
      return real.useCardMedia(...args);
    },
  };
});

type Op = { no: number; [k: string]: unknown };
let catalogs: Record<string, Op[] | number | unknown>;

const ops: Op[] = [
  { no: 1, sub: 'Cats &amp; dogs', replies: 5, time: 300 },
  { no: 2, sub: 'Old sticky', sticky: 1, replies: 1, time: 100 },
  { no: 3, com: '<b>CAT</b> pictures', replies: 5, time: 200, id: 'PosterA' },
  { no: 4, sub: 'Birds', replies: 9, time: 400, tim: 1700000000000, ext: '.jpg' },
];

function catalogRequests(): string[] {
  return fakePlatform.requests.map((r) => new URL(r.url)).filter((u) => u.pathname.endsWith('/catalog.json')).map((u) => u.pathname.split('/').at(-2)!);
}

let go: (path: string) => void = () => {};
function Navigator() {
  const navigate = useNavigate();
  go = (path) => void navigate(path);
  return null;
}

async function mount(settings: Record<string, unknown> = {}, path = '/board/g') {
  vi.resetModules();
  fakePlatform.seed(SETTINGS, JSON.stringify({ state: { defaultBoardViewMode: 'catalog', ...settings }, version: 0 }));
  fakePlatform.httpHandler = (request) => {
    const url = new URL(request.url);
    if (!url.pathname.endsWith('/catalog.json')) return new Response('no', { status: 404 });
    const answer = catalogs[url.pathname.split('/').at(-2)!] ?? 404;
    if (typeof answer === 'number') return new Response('down', { status: answer });
    if (answer instanceof Response) return answer.clone();
    return Response.json(Array.isArray(answer) && answer.every((o) => o && typeof o === 'object' && 'no' in o) ? [{ page: 1, threads: answer }] : answer);
  };
  const { CatalogView } = await import('./CatalogView');
  const stores = {
    board: (await import('../../data/thread')).useBoardStore,
    settings: (await import('../../core/settings/settingsStore')).useSettingsStore,
    filters: (await import('../../data/filters')).useFiltersStore,
  };
  render(
    <MemoryRouter initialEntries={[path]}>
      <Navigator />
      <Routes>
        <Route path="/board/:boardId" element={<CatalogView />} />
        <Route path="/board/:boardId/thread/:no" element={<div data-testid="thread-page" />} />
      </Routes>
    </MemoryRouter>,
  );
  await act(() => flushPlatform());
  return stores;
}

async function mountWithUi(settings: Record<string, unknown> = {}) {
  const stores = await mount(settings);
  return { ...stores, ui: (await import('../../core/uiStore')).useUiStore };
}

const shownNos = () => [...document.querySelectorAll('[data-thread]:not([hidden])')].map((e) => Number(e.getAttribute('data-thread')));
const bodyState = () => screen.getByTestId('catalog-body').getAttribute('data-state');
/** Types `text` into the search box and waits until the cards show it. */
const search = async (text: string) => {
  fireEvent.change(screen.getByPlaceholderText('Search /g/...'), { target: { value: text } });
  await waitFor(() => expect(screen.getByTestId('catalog-body').getAttribute('data-shown-search')).toBe(text));
};
const modeButton = (label: string) => within(screen.getByRole('group', { name: 'View mode' })).getByRole('button', { name: label });
const refresh = async (target?: string) => {
  window.dispatchEvent(new CustomEvent('driftwell:refresh', { detail: target ? { target } : {} }));
  await act(() => flushPlatform());
};

// The first transform of the view's module graph can take seconds under a full run.
beforeAll(async () => {
  await import('./CatalogView');
}, 60_000);

beforeEach(() => {
  fakePlatform.reset();
  catalogs = { g: ops, v: [{ no: 50, sub: 'Games' }] };
});

describe('catalog view', { timeout: 20_000 }, () => {
  it('lists the board with sticky first, counts the threads and links each to its thread', async () => {
    await mount();
    expect(screen.getByRole('heading').textContent).toBe('/g/');
    expect(shownNos()).toEqual([2, 1, 3, 4]);
    expect(screen.getByTestId('thread-count').textContent).toBe('4 threads');
    fireEvent.click(document.querySelector('[data-thread="3"]')!);
    expect(screen.getByTestId('thread-page')).toBeTruthy();
  });

  it.each([
    ['Grid', 'catalog'],
    ['Gallery', 'gallery'],
    ['Large', 'large'],
    ['List', 'list'],
    ['Compact', 'compact'],
  ])('the %s button shows the %s mode and is the active one', async (label, mode) => {
    await mount();
    fireEvent.click(modeButton(label));
    expect(document.querySelector('[data-mode]')?.getAttribute('data-mode')).toBe(mode);
    expect(modeButton(label).getAttribute('aria-pressed')).toBe('true');
    expect(shownNos()).toEqual([2, 1, 3, 4]);
  });

  it('in text-only mode a picture mode shows as the list; Grid is dimmed and a click stores list; Compact still works', async () => {
    const { board } = await mount({ textOnlyMode: true });
    expect(board.getState().viewMode).toBe('catalog');
    expect(document.querySelector('[data-mode]')?.getAttribute('data-mode')).toBe('list');
    expect(modeButton('List').getAttribute('aria-pressed')).toBe('true');
    expect(modeButton('Grid').title).toBe('Grid (Disabled in text-only mode)');
    fireEvent.click(modeButton('Grid'));
    expect(board.getState().viewMode).toBe('list');
    fireEvent.click(modeButton('Compact'));
    expect(document.querySelectorAll('[data-testid=compact-row]')).toHaveLength(4);
  });

  it('in a narrow pane the modes fold into one menu: it shows the mode, picks another, and keeps picture modes out of text-only mode', async () => {
    const rect = vi.spyOn(HTMLElement.prototype, 'getBoundingClientRect').mockReturnValue(new DOMRect(0, 0, 200, 40));
    try {
      const { board, settings } = await mount();
      expect(screen.queryByRole('group', { name: 'View mode' })).toBeNull();
      const menu = () => screen.getByRole('button', { name: 'View mode' });
      expect(menu().title).toBe('Grid');
      fireEvent.click(menu());
      expect(screen.getAllByRole('option').map((o) => o.textContent)).toEqual(['Grid', 'Gallery', 'Large', 'List', 'Compact']);
      fireEvent.click(screen.getByRole('option', { name: 'Compact' }));
      expect(document.querySelector('[data-mode]')?.getAttribute('data-mode')).toBe('compact');
      expect(menu().title).toBe('Compact');
      await act(async () => {
        settings.getState().setTextOnlyMode(true);
      });
      fireEvent.click(menu());
      const disabled = screen.getAllByRole('option').filter((o) => (o as HTMLButtonElement).disabled);
      expect(disabled.map((o) => o.title)).toEqual(['Grid (Disabled in text-only mode)', 'Gallery (Disabled in text-only mode)', 'Large (Disabled in text-only mode)']);
      expect(board.getState().viewMode).toBe('compact');
    } finally {
      rect.mockRestore();
    }
  });

  it('list mode: each row is the OP as a post card; a click on the card or Enter opens the thread, its own controls and menu stay its own', async () => {
    const { ui } = await mountWithUi({ defaultBoardViewMode: 'list' });
    const row = (no: number) => document.querySelector<HTMLElement>(`[data-testid=list-row][data-thread="${no}"]`)!;
    // The post card comes with its own chunk.
    await waitFor(() => expect([...document.querySelectorAll('[data-testid=list-row] > article')].map((a) => a.id)).toEqual(['p2', 'p1', 'p3', 'p4']), {
      timeout: 5000,
    });
    expect(row(1).textContent).toContain('Cats & dogs');
    expect(row(1).querySelector('a[href]')).toBeNull();

    fireEvent.click(row(4).querySelector('button[data-media-state]')!);
    fireEvent.click(within(row(3)).getByTitle('Click to highlight all posts by this ID'));
    expect(screen.queryByTestId('thread-page')).toBeNull();
    fireEvent.contextMenu(row(3).querySelector('article')!, { clientX: 5, clientY: 5 });
    expect(ui.getState().contextMenu?.items.map((i) => i.id)).toContain('block-poster');

    fireEvent.keyDown(row(1), { key: 'Enter' });
    expect(screen.getByTestId('thread-page')).toBeTruthy();
    await act(async () => {
      go('/board/g');
      await flushPlatform();
    });
    fireEvent.click(row(3).querySelector('.comment-content')!);
    expect(screen.getByTestId('thread-page')).toBeTruthy();
  });

  it.each([
    ['Reply Count', [2, 4, 1, 3]],
    ['Image Count', [2, 1, 3, 4]],
    ['Newest', [2, 4, 1, 3]],
    ['Oldest', [2, 3, 1, 4]],
    ['Bump Order', [2, 1, 3, 4]],
  ])('sorted by %s: %o (sticky first, equal keys keep catalog order)', async (label, order) => {
    await mount();
    fireEvent.click(screen.getByRole('button', { name: 'Sort threads' }));
    fireEvent.click(screen.getByRole('option', { name: label }));
    expect(shownNos()).toEqual(order);
  });

  it('search matches decoded subjects and comment text; no match says "Try a different search"', async () => {
    await mount();
    await search('cat');
    expect(shownNos()).toEqual([1, 3]);
    await search('b>');
    expect(bodyState()).toBe('empty');
    expect(screen.getByText('No threads found')).toBeTruthy();
    expect(screen.getByText('Try a different search')).toBeTruthy();
  });

  it("a keystroke's frame shows the field's new text alone; the cards, the count and the empty panel follow in the frame after", async () => {
    await mount();
    const frames: FrameRequestCallback[] = [];
    const frame = () => act(() => frames.splice(0).forEach((f) => f(0)));
    vi.stubGlobal('requestAnimationFrame', (f: FrameRequestCallback) => frames.push(f));
    vi.stubGlobal('cancelAnimationFrame', () => {});
    try {
      const box = screen.getByPlaceholderText('Search /g/...');
      fireEvent.change(box, { target: { value: 'cat' } });
      expect(box).toHaveProperty('value', 'cat');
      expect(shownNos()).toEqual([2, 1, 3, 4]);
      frame();
      expect(shownNos()).toEqual([2, 1, 3, 4]);
      frame();
      expect(shownNos()).toEqual([1, 3]);
      expect(screen.getByTestId('thread-count').textContent).toBe('2 threads');
      // Keystrokes faster than the frames: the cards end on the last text.
      fireEvent.change(box, { target: { value: 'b' } });
      fireEvent.change(box, { target: { value: 'b>' } });
      frame();
      frame();
      expect(bodyState()).toBe('empty');
      expect(screen.getByText('Try a different search')).toBeTruthy();
      expect(frames).toHaveLength(0);
    } finally {
      vi.unstubAllGlobals();
    }
  });

  it('a keystroke builds no card again, in every mode: the cards it takes away stay built, hidden, and come back as they were', async () => {
    await mount();
    const box = screen.getByPlaceholderText('Search /g/...');
    for (const label of ['Grid', 'Gallery', 'Large', 'List', 'Compact']) {
      fireEvent.click(modeButton(label));
      const before = new Map([...document.querySelectorAll('[data-thread]')].map((e) => [e.getAttribute('data-thread'), e]));
      cardRenders.count = 0;
      await search('cat');
      expect(shownNos()).toEqual([1, 3]);
      expect(screen.getByTestId('thread-count').textContent).toBe('2 threads');
      fireEvent.change(box, { target: { value: 'ca' } });
      await search('');
      expect(shownNos()).toEqual([2, 1, 3, 4]);
      expect(cardRenders.count).toBe(0);
      for (const [no, element] of before) expect(document.querySelector(`[data-thread="${no}"]`), `${label} card ${no}`).toBe(element);
      // A search that matches nothing keeps them too.
      await search('b>');
      expect(bodyState()).toBe('empty');
      expect(shownNos()).toEqual([]);
      await search('');
      expect(document.querySelector('[data-thread="4"]')).toBe(before.get('4'));
    }
  });

  it('a long catalog draws its first screens at once and the rest after painting, in every mode; a search taken back ends with every card', async () => {
    const many = Array.from({ length: 50 }, (_, i) => ({ no: 1000 + i, sub: i % 2 ? `odd ${i}` : `even ${i}`, tim: 1700000000000 + i, ext: '.jpg' }));
    catalogs = { g: many };
    await mount();
    const box = screen.getByPlaceholderText('Search /g/...');
    for (const label of ['Grid', 'Gallery', 'Large', 'List', 'Compact']) {
      fireEvent.click(modeButton(label));
      const first = shownNos().length;
      expect(first).toBeGreaterThan(0);
      expect(first).toBeLessThan(50);
      await waitFor(() => expect(shownNos()).toHaveLength(50), { timeout: 40_000 });
      expect(shownNos()).toEqual(many.map((o) => o.no));
      for (const text of ['o', 'od', 'odd', 'od', 'o', '']) fireEvent.change(box, { target: { value: text } });
      await waitFor(() => expect(shownNos()).toHaveLength(50), { timeout: 40_000 });
      expect(shownNos()).toEqual(many.map((o) => o.no));
    }
  }, 240_000);

  it('hide rules drop threads (a hide-all rule gives the empty panel without description), highlight rules mark cards', async () => {
    const { filters } = await mount();
    act(() => void filters.getState().addFilter({ enabled: true, type: 'keyword', action: 'highlight', pattern: 'birds' }));
    act(() => void filters.getState().addFilter({ enabled: true, type: 'userId', action: 'hide', pattern: 'PosterA' }));
    expect(shownNos()).toEqual([2, 1, 4]);
    const marked = () => [...document.querySelectorAll('[data-thread]')].filter((e) => e.className.includes('outline-2')).map((e) => e.getAttribute('data-thread'));
    for (const [label, expected] of [['Grid', ['4']], ['Gallery', ['4']], ['Large', ['4']], ['List', []], ['Compact', []]] as const) {
      fireEvent.click(modeButton(label));
      expect(marked()).toEqual(expected);
    }
    act(() => void filters.getState().addFilter({ enabled: true, type: 'regex', action: 'hide', pattern: '.' }));
    expect(bodyState()).toBe('empty');
    expect(screen.queryByText('Try a different search')).toBeNull();
    expect(screen.getByTestId('thread-count').textContent).toBe('0 threads');
  });

  it('a failed forced refresh replaces the cards with the error panel; Retry brings them back', async () => {
    await mount();
    catalogs.g = 503;
    await refresh();
    expect(bodyState()).toBe('error');
    expect(screen.getByText('Could not load this catalog')).toBeTruthy();
    expect(screen.getByText('The server is having trouble. Try again in a moment.')).toBeTruthy();
    expect(screen.getByText('Failed to fetch catalog: 503')).toBeTruthy();
    catalogs.g = ops;
    fireEvent.click(screen.getByRole('button', { name: 'Retry' }));
    await act(() => flushPlatform());
    expect(shownNos()).toEqual([2, 1, 3, 4]);
  });

  it('a failure the proxy states shows its sentence, with the status line under it', async () => {
    await mount();
    catalogs.g = new Response(JSON.stringify({ error: 'Kohlchan answered with a browser check that Driftwell cannot pass.' }), {
      status: 503,
      headers: { 'X-Driftwell-Failure': 'challenge' },
    });
    await refresh();
    expect(bodyState()).toBe('error');
    expect(screen.getByText('Kohlchan answered with a browser check that Driftwell cannot pass.')).toBeTruthy();
    expect(screen.getByTestId('empty-state-detail').textContent).toBe('Failed to fetch catalog: 503');
  });

  it('a failed board list leaves a good catalog on screen', async () => {
    const { board } = await mount();
    await act(() => board.getState().fetchBoards(true, false, '4chan'));
    expect(board.getState().boardsError).toBe('Failed to fetch boards: 404');
    expect(bodyState()).toBe('threads');
  });

  it('refresh events: target "thread" leaves the catalog alone; none, "catalog" or "global" force a request', async () => {
    await mount();
    expect(catalogRequests()).toEqual(['g']);
    await refresh('thread');
    expect(catalogRequests()).toEqual(['g']);
    await refresh();
    await refresh('catalog');
    await refresh('global');
    expect(catalogRequests()).toEqual(['g', 'g', 'g', 'g']);
  });

  it('the search event focuses the search box', async () => {
    await mount();
    window.dispatchEvent(new CustomEvent('driftwell:search', { detail: { target: 'global' } }));
    expect(document.activeElement).toBe(screen.getByPlaceholderText('Search /g/...'));
  });

  it('another board resets the mode to the default and keeps the search text', async () => {
    const { board } = await mount({ defaultBoardViewMode: 'Large Card' });
    expect(board.getState().viewMode).toBe('large');
    fireEvent.click(modeButton('Compact'));
    fireEvent.change(screen.getByPlaceholderText('Search /g/...'), { target: { value: 'ga' } });
    await act(async () => {
      go('/board/v');
      await flushPlatform();
    });
    expect(board.getState().viewMode).toBe('large');
    expect(screen.getByPlaceholderText('Search /v/...')).toHaveProperty('value', 'ga');
    await waitFor(() => expect(shownNos()).toEqual([50]));
  });

  it('a malformed catalog answer never crashes the view', async () => {
    catalogs.g = [{ page: 1, threads: [null, 5, { no: 9, sub: 42, com: { x: 1 }, replies: { n: 2 } }, { no: 9, sub: 'again' }, { no: 10, name: ['x'] }] }];
    await mount({ defaultBoardViewMode: 'large' });
    expect(shownNos()).toEqual([9, 10]);
    fireEvent.click(modeButton('List'));
    fireEvent.click(modeButton('Compact'));
    expect(shownNos()).toEqual([9, 10]);
  });
});
