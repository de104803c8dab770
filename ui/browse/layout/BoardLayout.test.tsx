import { act, fireEvent, render, screen } from '@testing-library/react';
import { MemoryRouter, Route, Routes, useNavigate } from 'react-router';
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { fakePlatform, flushPlatform } from '../../test/fakePlatform';
import { draggedPaneWidth, paneLayout } from './paneWidth';

const SETTINGS = 'driftwell-settings-v1';
let go: (path: string) => void = () => {};
function Navigator() {
  const navigate = useNavigate();
  go = (path) => void navigate(path);
  return null;
}

async function mount(settings: Record<string, unknown> = {}, path = '/board/g') {
  vi.resetModules();
  fakePlatform.seed(SETTINGS, JSON.stringify({ state: settings, version: 0 }));
  fakePlatform.httpHandler = () => Response.json([{ page: 1, threads: [{ no: 1, sub: 'one' }] }]);
  const { BoardLayout } = await import('./BoardLayout');
  const { BoardIndexView } = await import('./BoardIndexView');
  const { useStatsStore } = await import('../../data/library');
  const { useSettingsStore } = await import('../../core/settings/settingsStore');
  const trackBoardVisit = vi.spyOn(useStatsStore.getState(), 'trackBoardVisit');
  useStatsStore.setState({ trackBoardVisit });
  render(
    <MemoryRouter initialEntries={[path]}>
      <Navigator />
      <Routes>
        <Route path="/board/:boardId" element={<BoardLayout />}>
          <Route index element={<BoardIndexView />} />
          <Route path="thread/:threadNo" element={<div data-testid="thread-page" />} />
        </Route>
        <Route path="/" element={<div data-testid="home" />} />
      </Routes>
    </MemoryRouter>,
  );
  await act(() => flushPlatform());
  const { useUiStore } = await import('../../core/uiStore');
  return { settings: useSettingsStore, ui: useUiStore, trackBoardVisit };
}

const navigate = async (path: string) =>
  act(async () => {
    go(path);
    await flushPlatform();
  });

// The first transform of the view's module graph can take seconds under a full run.
beforeAll(async () => {
  await import('./BoardLayout');
}, 60_000);

beforeEach(() => {
  fakePlatform.reset();
  vi.stubGlobal('innerWidth', 1400);
});
afterEach(() => vi.unstubAllGlobals());

const setWindowWidth = (width: number) =>
  act(async () => {
    vi.stubGlobal('innerWidth', width);
    window.dispatchEvent(new Event('resize'));
  });

describe('dragged pane width', () => {
  it.each([
    [480, 100, 150, 530],
    [480, 100, 900, 720],
    [480, 500, 100, 360],
    [800, 0, 0, 720],
  ])('from %i with the press at %i and the pointer at %i: %i', (start, x0, x, width) => {
    expect(draggedPaneWidth(start, x0, x)).toBe(width);
  });
});

describe('pane layout', () => {
  const base = { windowWidth: 1400, rem: 16, threadOpen: true, sidebarCollapsed: false, sidebarHeldOpen: false, storedWidth: 480 };
  // Thread 420 and catalog 320 px at the default text size, 1.5 times that at 1.5; the sidebar is 15 rem, its rail 4 rem.
  it.each([
    ['no thread: the catalog alone, whatever the window', { threadOpen: false, windowWidth: 800 }, 'catalog', false, undefined],
    ['1400 px: both beside the sidebar, at the stored width', {}, 'split', false, 480],
    ['1000 px: both still fit beside the sidebar, the catalog narrowed', { windowWidth: 1000 }, 'split', false, 332],
    ['900 px: the sidebar gives way', { windowWidth: 900 }, 'split', true, 408],
    ['800 px: the thread takes the catalog\'s place, the sidebar folded', { windowWidth: 800 }, 'thread', true, undefined],
    ['900 px, the sidebar held open: the thread takes the catalog\'s place', { windowWidth: 900, sidebarHeldOpen: true }, 'thread', true, undefined],
    ['900 px, the sidebar folded by the user: nothing gives way', { windowWidth: 900, sidebarCollapsed: true }, 'split', false, 408],
    ['1400 px at text 1.5: the sidebar gives way', { rem: 24 }, 'split', true, 666 - 186],
    ['1400 px at text 0.8: the default minimums', { rem: 12.8 }, 'split', false, 480],
    ['a stored 900 px: clamped to the room', { storedWidth: 900 }, 'split', false, 732],
    ['a stored 100 px: the catalog\'s minimum', { storedWidth: 100 }, 'split', false, 320],
    ['800 px at text 1.5', { windowWidth: 800, rem: 24 }, 'thread', true, undefined],
  ] as const)('%s', (_, input, mode, givesWay, width) => {
    const layout = paneLayout({ ...base, ...input });
    expect(layout.mode).toBe(mode);
    expect(layout.sidebarGivesWay).toBe(givesWay);
    if (width !== undefined) expect(layout.catalogWidth).toBe(width);
  });
});

describe('board layout', { timeout: 20_000 }, () => {
  it('tri-pane: the catalog takes the width with no thread and no placeholder, then keeps its element beside the thread', async () => {
    await mount();
    expect(screen.getByTestId('board-layout').dataset.panes).toBe('catalog');
    expect(screen.getByTestId('catalog-pane').style.width).toBe('');
    expect(screen.queryByTestId('thread-pane')).toBeNull();
    expect(screen.queryByRole('separator')).toBeNull();
    expect(screen.queryByText('Select a thread')).toBeNull();
    const catalog = screen.getByTestId('catalog-view');
    await navigate('/board/g/thread/1');
    expect(screen.getByTestId('board-layout').dataset.panes).toBe('split');
    expect(screen.getByTestId('catalog-pane').style.width).toBe('480px');
    expect(screen.getByTestId('thread-page')).toBeTruthy();
    expect(screen.getByTestId('catalog-view')).toBe(catalog);
  });

  it('a narrow window: the sidebar gives way, then the thread replaces the catalog, which stays mounted with its scroll, and "Back to catalog" shows it', async () => {
    const { ui, settings } = await mount({}, '/board/g/thread/1');
    const pane = screen.getByTestId('catalog-pane');
    pane.scrollTop = 640;
    await setWindowWidth(900);
    expect(ui.getState().sidebarGivesWay).toBe(true);
    expect(screen.getByTestId('board-layout').dataset.panes).toBe('split');
    await setWindowWidth(800);
    expect(screen.getByTestId('board-layout').dataset.panes).toBe('thread');
    expect(screen.getByTestId('catalog-pane')).toBe(pane);
    expect(pane.getAttribute('aria-hidden')).toBe('true');
    expect(pane.className).toContain('invisible');
    expect(settings.getState().sidebarCollapsed).toBe(false);
    fireEvent.click(screen.getByRole('link', { name: 'Back to catalog' }));
    await act(() => flushPlatform());
    expect(screen.getByTestId('board-layout').dataset.panes).toBe('catalog');
    expect(screen.queryByTestId('thread-page')).toBeNull();
    expect(screen.getByTestId('catalog-pane')).toBe(pane);
    expect(pane.scrollTop).toBe(640);
    expect(ui.getState().sidebarGivesWay).toBe(false);
  });

  it('the sidebar gives way only while the board is shown', async () => {
    const { ui } = await mount({}, '/board/g/thread/1');
    await setWindowWidth(900);
    expect(ui.getState().sidebarGivesWay).toBe(true);
    await navigate('/');
    expect(ui.getState().sidebarGivesWay).toBe(false);
  });

  it('single pane: the thread replaces the catalog, and coming back shows the catalog again', async () => {
    await mount({ useTriPaneLayout: false });
    expect(screen.queryByTestId('thread-placeholder')).toBeNull();
    expect(screen.getByTestId('catalog-view')).toBeTruthy();
    await navigate('/board/g/thread/1');
    expect(screen.queryByTestId('catalog-view')).toBeNull();
    await navigate('/board/g');
    expect(screen.getByTestId('catalog-view')).toBeTruthy();
  });

  it('a drag sets the width from the width at the press, clamped; a stored width outside the bounds stays until then', async () => {
    const { settings } = await mount({ catalogPaneWidth: 900 }, '/board/g/thread/1');
    expect(settings.getState().catalogPaneWidth).toBe(900);
    const separator = screen.getByRole('separator');
    fireEvent.mouseDown(separator, { button: 0, clientX: 905 });
    expect(document.body.style.getPropertyValue('user-select')).toBe('none');
    fireEvent.mouseMove(window, { clientX: 900 });
    expect(settings.getState().catalogPaneWidth).toBe(720);
    fireEvent.mouseMove(window, { clientX: 200 });
    expect(settings.getState().catalogPaneWidth).toBe(360);
    fireEvent.mouseUp(window);
    expect(document.body.style.getPropertyValue('user-select')).toBe('');
    fireEvent.mouseMove(window, { clientX: 800 });
    expect(settings.getState().catalogPaneWidth).toBe(360);
  });

  it('a pane that gave way to the thread starts its drag from the width on screen', async () => {
    vi.stubGlobal('innerWidth', 1100);
    const { settings } = await mount({ catalogPaneWidth: 720 }, '/board/g/thread/1');
    const pane = screen.getByTestId('catalog-pane');
    expect(pane.style.width).toBe('432px');
    vi.spyOn(pane, 'getBoundingClientRect').mockReturnValue({ width: 432 } as DOMRect);
    fireEvent.mouseDown(screen.getByRole('separator'), { button: 0, clientX: 700 });
    fireEvent.mouseMove(window, { clientX: 650 });
    expect(settings.getState().catalogPaneWidth).toBe(382);
    fireEvent.mouseUp(window);
  });

  it.each([[1, 'middle'], [2, 'right']])('a press of any mouse button starts the drag (%i, the %s one)', async (button) => {
    const { settings } = await mount({}, '/board/g/thread/1');
    fireEvent.mouseDown(screen.getByRole('separator'), { button, clientX: 480 });
    fireEvent.mouseMove(window, { clientX: 530 });
    expect(settings.getState().catalogPaneWidth).toBe(530);
    fireEvent.mouseUp(window, { button });
  });

  it('the window losing focus ends a drag and gives text selection back', async () => {
    const { settings } = await mount({}, '/board/g/thread/1');
    document.body.style.cursor = 'auto';
    fireEvent.mouseDown(screen.getByRole('separator'), { button: 0, clientX: 480 });
    expect(document.body.style.cursor).toBe('col-resize');
    fireEvent.blur(window);
    expect(document.body.style.getPropertyValue('user-select')).toBe('');
    expect(document.body.style.cursor).toBe('auto');
    fireEvent.mouseMove(window, { clientX: 600 });
    expect(settings.getState().catalogPaneWidth).toBe(480);
  });

  it('leaving the board during a drag ends it', async () => {
    await mount({}, '/board/g/thread/1');
    fireEvent.mouseDown(screen.getByRole('separator'), { button: 0, clientX: 480 });
    await navigate('/');
    expect(screen.getByTestId('home')).toBeTruthy();
    expect(document.body.style.getPropertyValue('user-select')).toBe('');
  });

  it('counts a visit per board, not per thread', async () => {
    const { trackBoardVisit } = await mount();
    await navigate('/board/g/thread/1');
    await navigate('/board/g/thread/2');
    await navigate('/board/g/thread/3');
    await navigate('/board/v');
    expect(trackBoardVisit.mock.calls).toEqual([['g'], ['v']]);
  });
});

describe('catalog grid columns', { timeout: 20_000 }, () => {
  // jsdom lays nothing out: the pane measures as its stored width (or a set one), and size changes are announced by hand.
  let paneWidth: number | null;
  let announce: () => Promise<void>;
  beforeEach(() => {
    paneWidth = null;
    const observers: (() => void)[] = [];
    announce = () =>
      act(async () => {
        observers.forEach((f) => f());
      });
    vi.stubGlobal(
      'ResizeObserver',
      class {
        constructor(cb: () => void) {
          observers.push(cb);
        }
        observe() {}
        disconnect() {}
      },
    );
    vi.spyOn(HTMLElement.prototype, 'getBoundingClientRect').mockImplementation(function (this: HTMLElement) {
      const width = this.dataset.testid === 'catalog-pane' ? (paneWidth ?? parseFloat(this.style.width)) : 0;
      return { width, height: 0, top: 0, left: 0, right: width, bottom: 0, x: 0, y: 0, toJSON: () => ({}) } as DOMRect;
    });
    vi.stubGlobal('innerWidth', 1400);
  });
  afterEach(() => {
    vi.restoreAllMocks();
    vi.unstubAllGlobals();
  });
  const columns = (mode = 'catalog') => {
    const el = document.querySelector<HTMLElement>(`[data-mode=${mode}]`)!;
    return mode === 'gallery' ? el.style.columnCount : /repeat\((\d+)/.exec(el.style.gridTemplateColumns)?.[1];
  };

  it('follow the catalog pane beside the thread, not the wide window, and follow a drag', async () => {
    const { settings } = await mount({}, '/board/g/thread/1');
    expect(columns()).toBe('2');
    fireEvent.mouseDown(screen.getByRole('separator'), { button: 0, clientX: 480 });
    fireEvent.mouseMove(window, { clientX: 800 });
    fireEvent.mouseUp(window);
    expect(settings.getState().catalogPaneWidth).toBe(720);
    await announce();
    expect(columns()).toBe('3');
    await act(async () => {
      settings.getState().setCatalogPaneWidth(360);
    });
    await announce();
    expect(columns()).toBe('2');
  });

  it.each([
    [1100, 'catalog', '5'],
    [1300, 'gallery', '6'],
    [700, 'catalog', '3'],
  ])('single pane measured %i px wide: the %s mode has %s columns', async (width, mode, count) => {
    paneWidth = width;
    await mount({ useTriPaneLayout: false, defaultBoardViewMode: mode });
    expect(columns(mode)).toBe(count);
  });
});
