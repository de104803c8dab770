import { act, fireEvent, render, screen } from '@testing-library/react';
import { MemoryRouter, Route, Routes, useNavigate } from 'react-router';
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { fakePlatform, flushPlatform } from '../../test/fakePlatform';
import { draggedPaneWidth } from './paneWidth';

const SETTINGS = 'driftwell-settings-v1';
let go: (path: string) => void = () => {};
function Navigator() {
  const navigate = useNavigate();
  go = (path) => void navigate(path);
  return null;
}

async function mount(settings: Record<string, unknown> = {}) {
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
    <MemoryRouter initialEntries={['/board/g']}>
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
  return { settings: useSettingsStore, trackBoardVisit };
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

beforeEach(() => fakePlatform.reset());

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

describe('board layout', { timeout: 20_000 }, () => {
  it('tri-pane: the catalog beside the placeholder, then the thread on the right with the catalog kept', async () => {
    await mount();
    expect(screen.getByTestId('catalog-pane').style.width).toBe('480px');
    expect(screen.getByTestId('thread-placeholder').textContent).toContain('Select a thread/g/');
    expect(screen.getByTestId('thread-placeholder').textContent).toContain('Use Ctrl+K to jump anywhere instantly.');
    const catalog = screen.getByTestId('catalog-view');
    await navigate('/board/g/thread/1');
    expect(screen.getByTestId('thread-page')).toBeTruthy();
    expect(screen.getByTestId('catalog-view')).toBe(catalog);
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
    const { settings } = await mount({ catalogPaneWidth: 900 });
    expect(screen.getByTestId('catalog-pane').style.width).toBe('900px');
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
    const { settings } = await mount({ catalogPaneWidth: 720 });
    const pane = screen.getByTestId('catalog-pane');
    expect(pane.style.maxWidth).toContain('100% - 368px');
    vi.spyOn(pane, 'getBoundingClientRect').mockReturnValue({ width: 432 } as DOMRect);
    fireEvent.mouseDown(screen.getByRole('separator'), { button: 0, clientX: 700 });
    fireEvent.mouseMove(window, { clientX: 650 });
    expect(settings.getState().catalogPaneWidth).toBe(382);
    fireEvent.mouseUp(window);
  });

  it.each([[1, 'middle'], [2, 'right']])('a press of any mouse button starts the drag (%i, the %s one)', async (button) => {
    const { settings } = await mount();
    fireEvent.mouseDown(screen.getByRole('separator'), { button, clientX: 480 });
    fireEvent.mouseMove(window, { clientX: 530 });
    expect(settings.getState().catalogPaneWidth).toBe(530);
    fireEvent.mouseUp(window, { button });
  });

  it('the window losing focus ends a drag and gives text selection back', async () => {
    const { settings } = await mount();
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
    await mount();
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
    const { settings } = await mount();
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
