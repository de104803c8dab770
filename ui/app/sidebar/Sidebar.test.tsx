import { act, fireEvent, render, screen, within } from '@testing-library/react';
import { createElement } from 'react';
import { MemoryRouter } from 'react-router';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { Board } from '../../data/api';
import { fakePlatform, flushPlatform } from '../../test/fakePlatform';

const SETTINGS = 'driftwell-settings-v1';

const lists: Record<string, Board[]> = {
  '4chan': [
    { board: 'g', title: 'Technology', ws_board: 1 },
    { board: 'sci', title: 'Science & Math', ws_board: 1 },
    { board: 'v', title: 'Video Games', ws_board: 1 },
    { board: 'a', title: 'Anime & Manga', ws_board: 1 },
    { board: 'b', title: 'Random', ws_board: 0 },
    { board: 'qa', title: 'Question & Answer', ws_board: 1 },
    // Grouped among work-safe boards, but its record says otherwise.
    { board: 'f', title: 'Flash', ws_board: 0 },
  ],
  // Forty boards, b01 to b40: far more than the area has room for in the tests below.
  '8kun': Array.from({ length: 40 }, (_, i) => ({ board: `b${String(i + 1).padStart(2, '0')}`, title: `Board ${i + 1}`, ws_board: 1 })),
  lainchan: [
    { board: 'λ', title: 'Programming', ws_board: 1 },
    { board: 'drg', title: 'Drugs', ws_board: 0 },
    { board: 'g', title: 'Lain Tech', ws_board: 1 },
  ],
};

/** Board list requests as "source/mode". */
function boardRequests(): string[] {
  return fakePlatform.requests
    .map((r) => new URL(r.url))
    .filter((u) => u.pathname.endsWith('/boards.json'))
    .map((u) => `${u.searchParams.get('source') ?? '4chan'}/${u.searchParams.get('mode')}`);
}

async function mountSidebar(settings: Record<string, unknown> = {}) {
  vi.resetModules();
  fakePlatform.seed(SETTINGS, JSON.stringify({ state: { favoriteBoards: ['v', 'g', 'b', 'zz'], ...settings }, version: 0 }));
  fakePlatform.httpHandler = (request) => {
    const url = new URL(request.url);
    if (!url.pathname.endsWith('/boards.json')) return new Response('no catalog', { status: 404 });
    return Response.json({ boards: lists[url.searchParams.get('source') ?? '4chan'] ?? [] });
  };
  const { Sidebar } = await import('./Sidebar');
  const { useSettingsStore } = await import('../../core/settings/settingsStore');
  const { useBoardStore } = await import('../../data/thread');
  render(createElement(MemoryRouter, null, createElement(Sidebar)));
  await act(() => flushPlatform());
  return { settings: useSettingsStore, boards: useBoardStore };
}

const boardArea = () => screen.getByTestId('sidebar-boards');
const rowIds = (scope: HTMLElement = boardArea()) =>
  within(scope)
    .queryAllByRole('link')
    .map((a) => a.getAttribute('href'));
const section = (name: string) => within(boardArea()).getByRole('region', { name });
const typeFilter = (text: string) => fireEvent.change(screen.getByPlaceholderText('Filter boards...'), { target: { value: text } });
const sourceButtons = () => screen.queryAllByTitle(/^Switch source to /).map((b) => b.title.replace('Switch source to ', ''));

// jsdom lays nothing out: the board area is given a height, by default room
// for every entry of these lists, and each of its entries 36 px.
let areaHeight = 2000;
beforeEach(() => {
  fakePlatform.reset();
  areaHeight = 2000;
  const area = (el: HTMLElement) => el.dataset.testid === 'sidebar-boards';
  vi.spyOn(HTMLElement.prototype, 'offsetHeight', 'get').mockImplementation(function (this: HTMLElement) {
    if (area(this)) return areaHeight;
    return this.dataset.index === undefined ? 0 : 36;
  });
  vi.spyOn(HTMLElement.prototype, 'clientHeight', 'get').mockImplementation(function (this: HTMLElement) {
    return area(this) ? areaHeight : 0;
  });
  vi.spyOn(HTMLElement.prototype, 'scrollHeight', 'get').mockImplementation(function (this: HTMLElement) {
    return area(this) ? 40 * 36 : 0;
  });
});
afterEach(() => vi.restoreAllMocks());

describe('Sidebar boards', () => {
  it('requests nothing before the settings have loaded, then the selected source once', async () => {
    vi.resetModules();
    fakePlatform.seed(SETTINGS, JSON.stringify({ state: { showNsfw: true, selectedSource: 'lainchan' }, version: 0 }));
    const { Sidebar } = await import('./Sidebar');
    const { useSettingsStore } = await import('../../core/settings/settingsStore');
    await act(() => flushPlatform());
    useSettingsStore.setState({ hasHydrated: false });
    render(createElement(MemoryRouter, null, createElement(Sidebar)));
    await act(() => flushPlatform());
    expect(boardRequests()).toEqual([]);
    await act(async () => {
      useSettingsStore.setState({ hasHydrated: true });
    });
    await act(() => flushPlatform());
    expect(boardRequests()).toEqual(['lainchan/minimal']);
  });

  it('lists work-safe favourites, then the 4chan groups; boards in no group, NSFW favourites and boards whose record is not work-safe are left out', async () => {
    await mountSidebar();
    expect(rowIds(section('Favorites'))).toEqual(['/board/v', '/board/g']);
    expect(within(boardArea()).queryAllByRole('region').map((r) => r.getAttribute('aria-label'))).toEqual([
      'Favorites',
      'Anime & Manga',
      'Video Games',
      'Technology',
    ]);
    expect(rowIds(section('Technology'))).toEqual(['/board/g', '/board/sci']);
    expect(rowIds()).not.toContain('/board/qa');
  });

  it.each([
    ['TECH', ['/board/g']],
    [' games', ['/board/v']],
    ['&', ['/board/a', '/board/sci']],
    ['c', ['/board/g', '/board/sci']],
  ])('the filter %j keeps %j and hides the favourites', async (text, expected) => {
    await mountSidebar();
    typeFilter(text);
    expect(within(boardArea()).queryByRole('region', { name: 'Favorites' })).toBeNull();
    expect(rowIds()).toEqual(expected);
  });

  it('a collapsed group stays collapsed while filtering, and a group with no match is not drawn', async () => {
    await mountSidebar();
    fireEvent.click(within(section('Technology')).getByRole('button'));
    expect(rowIds(section('Technology'))).toEqual([]);
    typeFilter('sci');
    expect(within(boardArea()).queryAllByRole('region').map((r) => r.getAttribute('aria-label'))).toEqual(['Technology']);
    expect(rowIds()).toEqual([]);
  });
});

describe('Sidebar source and NSFW switches', () => {
  it('with NSFW hidden offers 4chan alone, and choosing it again requests nothing', async () => {
    await mountSidebar();
    expect(sourceButtons()).toEqual(['4chan']);
    fireEvent.click(screen.getByTitle('Switch source to 4chan'));
    await act(() => flushPlatform());
    expect(boardRequests()).toEqual(['4chan/appstore']);
    expect(screen.getByTitle('Toggle NSFW visibility').textContent).toBe('Safe Mode');
  });

  it('NSFW on reloads in NSFW mode and offers all six; another source lists its whole list unfiltered', async () => {
    const { settings } = await mountSidebar();
    fireEvent.click(screen.getByTitle('Toggle NSFW visibility'));
    await act(() => flushPlatform());
    expect(settings.getState().showNsfw).toBe(true);
    expect(screen.getByTitle('Toggle NSFW visibility').textContent).toBe('NSFW On');
    expect(sourceButtons()).toEqual(['4chan', '8kun', 'Lainchan', 'Endchan', 'Kohlchan', '2chan/Futaba']);
    expect(rowIds(section('Favorites'))).toEqual(['/board/v', '/board/g', '/board/b']);

    fireEvent.click(screen.getByTitle('Switch source to Lainchan'));
    await act(() => flushPlatform());
    expect(settings.getState().selectedSource).toBe('lainchan');
    // One request per list: a second caller joins the one on its way.
    expect(boardRequests()).toEqual(['4chan/appstore', '4chan/minimal', 'lainchan/minimal']);
    // The favourite /g/ is listed once, above the rest of the list.
    expect(rowIds()).toEqual(['/board/g', '/board/%CE%BB', '/board/drg']);
    expect(rowIds(section('Boards'))).toEqual(['/board/%CE%BB', '/board/drg']);
    expect(within(section('Boards')).getByText('Boards')).toBeTruthy();
    // A filter lists every match once, with no favourites above it.
    typeFilter('g');
    expect(rowIds()).toEqual(['/board/%CE%BB', '/board/drg', '/board/g']);
  });

  it('a name cut off gets the whole name as its tooltip; one that fits gets none', async () => {
    await mountSidebar({ showNsfw: true, selectedSource: 'lainchan', favoriteBoards: [] });
    const rows = within(boardArea()).getAllByRole('link');
    const [cut, fits] = rows;
    const title = cut.querySelector<HTMLElement>('.truncate:last-child')!;
    Object.defineProperty(title, 'scrollWidth', { value: 180 });
    Object.defineProperty(title, 'clientWidth', { value: 120 });
    fireEvent.mouseEnter(cut);
    fireEvent.mouseEnter(fits);
    expect(cut.getAttribute('title')).toBe('/λ/ Programming');
    expect(fits.hasAttribute('title')).toBe(false);
  });

  it('NSFW off while another source is selected returns to 4chan and its work-safe list', async () => {
    const { settings, boards } = await mountSidebar({ showNsfw: true, selectedSource: 'lainchan' });
    expect(boards.getState().boardsSource).toBe('lainchan');
    fireEvent.click(screen.getByTitle('Toggle NSFW visibility'));
    expect(settings.getState()).toMatchObject({ showNsfw: false, selectedSource: '4chan' });
    expect(boards.getState().boards).toEqual([]);
    await act(() => flushPlatform());
    expect(boardRequests().slice(1)).toEqual(['4chan/appstore']);
    expect(sourceButtons()).toEqual(['4chan']);
    expect(rowIds(section('Favorites'))).toEqual(['/board/v', '/board/g']);
  });
});

describe('Sidebar frame controls', () => {
  it('collapses to the rail with every favourite tile whatever the filter, and expands with the filter kept', async () => {
    const { settings } = await mountSidebar();
    typeFilter('sci');
    fireEvent.click(screen.getByTitle('Collapse sidebar'));
    expect(settings.getState().sidebarCollapsed).toBe(true);
    expect(screen.getByTestId('sidebar').dataset.collapsed).toBe('true');
    const tiles = within(screen.getByTestId('sidebar-tiles')).getAllByRole('link');
    expect(tiles.map((t) => t.title)).toEqual(['/v/ Video Games', '/g/ Technology']);
    expect(screen.getByTitle('Safe mode').textContent).toBe('S');
    fireEvent.click(screen.getByTitle('Expand sidebar'));
    expect((screen.getByPlaceholderText('Filter boards...') as HTMLInputElement).value).toBe('sci');
  });

  it('folds to the rail while a board needs its room, opens and folds again on request, and never changes the stored choice', async () => {
    const { settings } = await mountSidebar();
    const { useUiStore } = await import('../../core/uiStore');
    const collapsed = () => screen.getByTestId('sidebar').dataset.collapsed;
    act(() => useUiStore.getState().setSidebarGivesWay(true));
    expect(collapsed()).toBe('true');
    fireEvent.click(screen.getByTitle('Expand sidebar'));
    expect(collapsed()).toBe('false');
    fireEvent.click(screen.getByTitle('Collapse sidebar'));
    expect(collapsed()).toBe('true');
    expect(settings.getState().sidebarCollapsed).toBe(false);
    fireEvent.click(screen.getByTitle('Expand sidebar'));
    // The board no longer needs the room: the hold ends with it.
    act(() => useUiStore.getState().setSidebarGivesWay(false));
    expect(useUiStore.getState().sidebarHeldOpen).toBe(false);
    act(() => useUiStore.getState().setSidebarGivesWay(true));
    expect(collapsed()).toBe('true');
    expect(settings.getState().sidebarCollapsed).toBe(false);
  });

  it('keeps the Library group open and the collapsed groups collapsed across collapsing and expanding', async () => {
    await mountSidebar();
    const library = () => screen.getByRole('button', { name: 'Library' });
    fireEvent.click(library());
    fireEvent.click(within(section('Technology')).getByRole('button'));
    fireEvent.click(screen.getByTitle('Collapse sidebar'));
    fireEvent.click(screen.getByTitle('Expand sidebar'));
    expect(library().getAttribute('aria-expanded')).toBe('true');
    expect(screen.getByRole('link', { name: 'Collections' })).toBeTruthy();
    expect(within(section('Technology')).getByRole('button').getAttribute('aria-expanded')).toBe('false');
    expect(rowIds(section('Technology'))).toEqual([]);
    expect(rowIds(section('Video Games'))).toEqual(['/board/v']);
  });

  it('writes the search hint with Ctrl off a Mac', async () => {
    await mountSidebar();
    expect(screen.getByText('Search...').parentElement!.textContent).toBe('Search...Ctrl+K');
    fireEvent.click(screen.getByTitle('Collapse sidebar'));
    expect(screen.getByTitle('Search (Ctrl+K)')).toBeTruthy();
  });

  it('the refresh buttons ask every view to reload and do not reload the list', async () => {
    await mountSidebar();
    const targets: unknown[] = [];
    const on = (e: Event) => targets.push((e as CustomEvent).detail);
    window.addEventListener('driftwell:refresh', on);
    fireEvent.click(screen.getByTitle('Refresh board list'));
    fireEvent.click(screen.getByTitle('Collapse sidebar'));
    fireEvent.click(screen.getByTitle('Refresh boards'));
    window.removeEventListener('driftwell:refresh', on);
    await act(() => flushPlatform());
    expect(targets).toEqual([{ target: 'global' }, { target: 'global' }]);
    expect(boardRequests()).toEqual(['4chan/appstore']);
  });

  it('a failed list shows its error with Retry, and Refresh asks for it again', async () => {
    vi.resetModules();
    let fail = true;
    fakePlatform.seed(SETTINGS, JSON.stringify({ state: {}, version: 0 }));
    fakePlatform.httpHandler = (request) => {
      if (!new URL(request.url).pathname.endsWith('/boards.json')) return new Response('no', { status: 404 });
      return fail ? new Response('down', { status: 503 }) : Response.json({ boards: lists['4chan'] });
    };
    const { Sidebar } = await import('./Sidebar');
    // Away from Home, which shows the failure itself.
    render(createElement(MemoryRouter, { initialEntries: ['/settings'] }, createElement(Sidebar)));
    await act(() => flushPlatform());
    expect(screen.getByTestId('sidebar-boards-error').textContent).toContain('The server is having trouble. Try again in a moment.Failed to fetch boards: 503');

    fireEvent.click(screen.getByTitle('Refresh board list'));
    await act(() => flushPlatform());
    expect(boardRequests()).toEqual(['4chan/appstore', '4chan/appstore']);
    expect(screen.getByTestId('sidebar-boards-error')).toBeTruthy();

    fail = false;
    fireEvent.click(within(screen.getByTestId('sidebar-boards-error')).getByRole('button', { name: 'Retry' }));
    await act(() => flushPlatform());
    expect(screen.queryByTestId('sidebar-boards-error')).toBeNull();
    expect(rowIds()).toContain('/board/g');
  });

  it('Retry shows that it is under way until the answer; on Home the sidebar leaves the failure to the page', async () => {
    vi.resetModules();
    let answer: (r: Response) => void = () => {};
    let held = false;
    fakePlatform.seed(SETTINGS, JSON.stringify({ state: {}, version: 0 }));
    fakePlatform.httpHandler = (request) => {
      if (!new URL(request.url).pathname.endsWith('/boards.json')) return new Response('no', { status: 404 });
      return held ? new Promise<Response>((r) => (answer = r)) : new Response('down', { status: 503 });
    };
    const { Sidebar } = await import('./Sidebar');
    render(createElement(MemoryRouter, { initialEntries: ['/settings'] }, createElement(Sidebar)));
    await act(() => flushPlatform());
    const retry = () => within(screen.getByTestId('sidebar-boards-error')).getByRole('button');
    expect([retry().textContent, (retry() as HTMLButtonElement).disabled]).toEqual(['Retry', false]);
    held = true;
    fireEvent.click(retry());
    await act(() => flushPlatform());
    expect([retry().textContent, (retry() as HTMLButtonElement).disabled, retry().getAttribute('aria-busy')]).toEqual(['Retrying…', true, 'true']);
    await act(async () => answer(new Response('down', { status: 503 })));
    await act(() => flushPlatform());
    expect([retry().textContent, (retry() as HTMLButtonElement).disabled]).toEqual(['Retry', false]);
  });

  it('on Home a failed list is not shown in the sidebar too', async () => {
    vi.resetModules();
    fakePlatform.seed(SETTINGS, JSON.stringify({ state: {}, version: 0 }));
    fakePlatform.httpHandler = () => new Response('down', { status: 503 });
    const { Sidebar } = await import('./Sidebar');
    const { useBoardStore } = await import('../../data/thread');
    render(createElement(MemoryRouter, { initialEntries: ['/'] }, createElement(Sidebar)));
    await act(() => flushPlatform());
    expect(useBoardStore.getState().boardsError).toBe('Failed to fetch boards: 503');
    expect(screen.queryByTestId('sidebar-boards-error')).toBeNull();
  });
});

describe('Sidebar board list drawn in part', () => {
  // What Tab reaches in the board area: a row by its link, a group by its name.
  const focusedEntry = () => {
    const el = document.activeElement as HTMLElement;
    return el.getAttribute('href') ?? el.textContent;
  };
  const drawnRows = () => boardArea().querySelectorAll('li').length;
  const tab = (shiftKey = false) => fireEvent.keyDown(document.activeElement!, { key: 'Tab', shiftKey });
  const eightkun = (n: number) => `/board/b${String(n).padStart(2, '0')}`;
  const range = (from: number, to: number) => Array.from({ length: to - from + 1 }, (_, i) => from + i);

  it('draws the entries in view, four beyond and the last; every row says its place in its list', async () => {
    // Five entries tall: the heading and row of Favorites, the Boards heading, two rows.
    areaHeight = 180;
    await mountSidebar({ showNsfw: true, selectedSource: '8kun', favoriteBoards: ['b02'] });
    expect(within(boardArea()).queryAllByRole('region').map((r) => r.getAttribute('aria-label'))).toEqual(['Favorites', 'Boards']);
    expect(rowIds(section('Favorites'))).toEqual(['/board/b02']);
    // Entries 0 to 8 (the view and four beyond), then the last row.
    expect(rowIds(section('Boards'))).toEqual(['/board/b01', ...range(3, 7).map(eightkun), '/board/b40']);
    expect(boardArea().dataset.rows).toBe('40');
    const places = within(section('Boards'))
      .getAllByRole('listitem')
      .map((li) => [li.getAttribute('aria-posinset'), li.getAttribute('aria-setsize')]);
    expect(places).toEqual([...range(1, 6), 39].map((n) => [String(n), '39']));
    expect(within(section('Favorites')).getByRole('listitem').getAttribute('aria-setsize')).toBe('1');
  });

  it.each([
    ['a long list', { showNsfw: true, selectedSource: '8kun', favoriteBoards: ['b02'] }, ['/board/b02', '/board/b01', ...range(3, 40).map(eightkun)]],
    [
      "4chan's groups",
      {},
      ['/board/v', '/board/g', 'Anime & Manga', '/board/a', 'Video Games', '/board/v', 'Technology', '/board/g', '/board/sci'],
    ],
  ])('Tab walks every entry of %s in order, drawing each as it comes, and Shift+Tab walks back', async (_, settings, order) => {
    // Two entries tall.
    areaHeight = 72;
    await mountSidebar(settings);
    within(boardArea()).getAllByRole('link')[0].focus();
    const forth = [focusedEntry()];
    for (let i = 1; i < order.length; i++) {
      tab();
      forth.push(focusedEntry());
      expect(drawnRows()).toBeLessThanOrEqual(10);
    }
    expect(forth).toEqual(order);
    // Past the last entry the focus is left to leave the list as it would.
    expect(tab()).toBe(true);
    const back = [focusedEntry()];
    for (let i = 1; i < order.length; i++) {
      tab(true);
      back.push(focusedEntry());
    }
    expect(back).toEqual([...order].reverse());
    expect(tab(true)).toBe(true);
  });

  it('follows the scroll, and keeps the focused row drawn while the list scrolls away from it', async () => {
    areaHeight = 180;
    await mountSidebar({ showNsfw: true, selectedSource: '8kun', favoriteBoards: [] });
    const first = within(boardArea()).getByRole('link', { name: /b01/ });
    first.focus();
    act(() => {
      boardArea().scrollTop = 20 * 36;
      boardArea().dispatchEvent(new Event('scroll'));
    });
    // b01 (focused), the view from b21 with a few rows on each side, and b40; none of b02 to b15.
    const drawn = rowIds();
    expect([drawn[0], drawn.at(-1)]).toEqual(['/board/b01', '/board/b40']);
    expect(drawn).toEqual(expect.arrayContaining(range(17, 29).map(eightkun)));
    expect(drawn.filter((h) => range(2, 15).map(eightkun).includes(h!))).toEqual([]);
    expect(drawn.length).toBeLessThanOrEqual(17);
    expect(document.activeElement).toBe(first);
  });
});
