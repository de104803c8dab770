import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { MemoryRouter, Route, Routes } from 'react-router';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { fakePlatform, flushPlatform } from '../../test/fakePlatform';
import { scriptHttp, settle } from '../../data/testing/httpScript';

// Each case renders the whole page, some with hundreds of rows: slow on a busy machine.
vi.setConfig({ testTimeout: 30_000 });

const cardRenders = vi.hoisted(() => ({ count: 0, props: new Map<number, { getAllMedia?: () => readonly { post: { no: number } }[] }>() }));
vi.mock('../post/PostCard', async (importOriginal) => {
  const real = await importOriginal<typeof import('../post/PostCard')>();
  return {
    ...real,
    PostCard: (props: {
      post: { no: number; com?: string; id?: string };
      onIdClick?: (id: string) => void;
      getAllMedia?: () => readonly { post: { no: number } }[];
    }) => {
      cardRenders.count++;
      cardRenders.props.set(props.post.no, props);
      const { id } = props.post;
      return (
        <div id={`p${props.post.no}`}>
          {props.post.com}
          {id ? (
            <button type="button" data-poster-id="" onClick={() => props.onIdClick?.(id)}>
              ID:{id}
            </button>
          ) : null}
        </div>
      );
    },
  };
});
const savedFiles = vi.hoisted(() => [] as { text: string; name: string; type: string }[]);
vi.mock('../../data/backup/backup', async (importOriginal) => ({
  ...(await importOriginal<typeof import('../../data/backup/backup')>()),
  downloadTextFile: (text: string, name: string, type: string) => void savedFiles.push({ text, name, type }),
}));

const OP = 1000;
const thread = (n: number, extra: (no: number) => object = () => ({})) => ({
  posts: Array.from({ length: n }, (_, i) => ({ no: OP + i, resto: i === 0 ? 0 : OP, com: `c${OP + i}`, ...extra(OP + i) })),
});

async function open(answer: object, before?: (s: Stores) => void) {
  cleanup();
  vi.resetModules();
  const { ThreadView } = await import('./ThreadView');
  before?.(await stores());
  const http = scriptHttp();
  render(
    <MemoryRouter initialEntries={[`/board/g/thread/${OP}`]}>
      <Routes>
        <Route path="/board/:boardId/thread/:threadNo" element={<ThreadView />} />
      </Routes>
    </MemoryRouter>,
  );
  await act(async () => {
    await flushPlatform();
    for (let i = 0; i < 20 && http.held.length === 0; i++) await settle();
  });
  await act(() => http.held[0].answer(answer));
  await repliesMapped();
  return http;
}

/** Waits until the shown thread's reply maps, which follow the first paint, are in. */
async function repliesMapped() {
  const { useThreadStore } = await import('../../data/thread');
  await act(() => vi.waitFor(() => expect(useThreadStore.getState().replyMapsPending).toBe(false), { timeout: 10_000 }));
}

type Stores = Awaited<ReturnType<typeof stores>>;
async function stores() {
  return {
    settings: (await import('../../core/settings/settingsStore')).useSettingsStore,
    watchlist: (await import('../../data/library')).useWatchlistStore,
    archive: (await import('../../data/library')).useArchiveStore,
    blocked: (await import('../../data/library')).useBlockedUsersStore,
  };
}

const rowsEl = () => screen.getByTestId('thread-rows');
const chip = (label: string) => screen.getAllByRole('button').find((b) => b.textContent?.startsWith(`${label} `))!;

beforeEach(() => {
  fakePlatform.reset();
  localStorage.clear();
  cardRenders.count = 0;
  savedFiles.length = 0;
  cardRenders.props.clear();
  vi.useFakeTimers({ toFake: ['setInterval', 'clearInterval', 'Date'] });
});
afterEach(() => vi.useRealTimers());

describe('ThreadView', () => {
  it('renders 140 rows plainly and virtualises 141', async () => {
    await open(thread(140));
    expect(rowsEl().dataset.virtual).toBe('false');
    expect(document.querySelectorAll('[id^=p]').length).toBe(140);
    await open(thread(141));
    expect(rowsEl().dataset.virtual).toBe('true');
  });

  it('a 30 s refresh that changed nothing re-renders no card', async () => {
    const http = await open(thread(5));
    const before = cardRenders.count;
    expect(before).toBeGreaterThanOrEqual(5);
    await act(async () => {
      vi.advanceTimersByTime(30_000);
      await settle();
    });
    await act(() => http.held[1].answer(thread(5)));
    expect(cardRenders.count).toBe(before);
    expect(screen.queryByText(/new posts? —/)).toBeNull();
  });

  it('a refresh adding a post with a file renders only the new card; an earlier card opens the viewer on the grown list', async () => {
    const file = (no: number) => (no % 2 ? { tim: no, ext: '.jpg' } : {});
    const http = await open(thread(5, file));
    const before = cardRenders.count;
    await act(async () => {
      vi.advanceTimersByTime(30_000);
      await settle();
    });
    await act(() => http.held[1].answer(thread(6, file)));
    expect(cardRenders.count).toBe(before + 1);
    expect(cardRenders.props.get(OP + 1)!.getAllMedia!().map((m) => m.post.no)).toEqual([OP + 1, OP + 3, OP + 5]);
  });

  it('counts every chip over the visible posts, narrows by the chosen one, and collapses low-signal replies', async () => {
    const extra = (no: number) =>
      no === OP + 1 ? { tim: 5, ext: '.jpg' } : no === OP + 2 ? { com: `&gt;&gt;${OP + 3} a reply quoting the next one` } : {};
    await open(thread(5, extra));
    expect(['All', 'OP', 'Media', 'Unanswered'].map((l) => chip(l).textContent)).toEqual(['All 5', 'OP 1', 'Media 1', 'Unanswered 4']);
    fireEvent.click(chip('Media'));
    expect(document.querySelectorAll('[data-testid=thread-rows] [id^=p]').length).toBe(1);
    expect(chip('All').textContent).toBe('All 5');
    fireEvent.click(chip('All'));

    fireEvent.click(screen.getByRole('button', { name: 'Collapse' }));
    // OP+2 and OP+4 are short and plain; the file and the quoted reply keep theirs open.
    expect(screen.getByRole('button', { name: 'Collapse (2)' })).toBeTruthy();
    expect(screen.getAllByTestId('collapsed-row').map((r) => r.id)).toEqual([`p${OP + 2}`, `p${OP + 4}`]);
    fireEvent.click(screen.getAllByRole('button', { name: 'Expand' })[1]);
    expect(screen.getAllByTestId('collapsed-row').map((r) => r.id)).toEqual([`p${OP + 2}`]);
    fireEvent.click(screen.getByRole('button', { name: 'Collapse (1)' }));
    fireEvent.click(screen.getByRole('button', { name: 'Collapse' }));
    expect(screen.getAllByTestId('collapsed-row')).toHaveLength(1);
  });

  it('a failure the proxy states shows its sentence, with the status line under it', async () => {
    const http = await open(thread(3));
    await act(async () => {
      vi.advanceTimersByTime(30_000);
      await settle();
    });
    await act(() => http.held[1].answer({ error: '4chan no longer has this thread.' }, 404, { 'X-Driftwell-Failure': 'gone' }));
    expect(screen.getByText('Could not load this thread')).toBeTruthy();
    expect(screen.getByText('4chan no longer has this thread.')).toBeTruthy();
    expect(screen.getByTestId('empty-state-detail').textContent).toBe('Failed to fetch thread: 404');
  });

  it('shows the error with Retry, and the empty state while nothing matches', async () => {
    const http = await open(thread(3));
    await act(async () => {
      vi.advanceTimersByTime(30_000);
      await settle();
    });
    await act(() => http.held[1].answer({}, 500));
    expect(screen.getByText('Could not load this thread')).toBeTruthy();
    expect(screen.getByText('Failed to fetch thread: 500')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Retry' }));
    await act(() => settle());
    await act(() => http.held[2].answer(thread(3)));
    expect(screen.queryByText('Could not load this thread')).toBeNull();

    fireEvent.change(screen.getByPlaceholderText('Search in thread...'), { target: { value: 'no such text' } });
    // The list takes the text up once the field has painted it, two frames on.
    act(() => {
      vi.advanceTimersByTime(100);
    });
    expect(screen.getByText('No posts match current filters')).toBeTruthy();
    expect(screen.getByText('Try adjusting your search or filter rules.')).toBeTruthy();
  });
});

describe('thread header', () => {
  const button = (name: string) => screen.getByRole('button', { name });
  beforeEach(() => {
    Element.prototype.scrollIntoView = vi.fn();
  });

  it('shows the board, title and counts; watches and stops watching at once; exports all posts as <board>-<thread>.md', async () => {
    await open(thread(3, (no) => (no === OP ? { sub: 'Tea &amp; cake', tim: 1, ext: '.png' } : {})));
    const { watchlist } = await stores();
    expect(screen.getByTestId('thread-title').textContent).toBe('Tea & cake');
    expect(screen.getByText('3 posts · 1 file')).toBeTruthy();
    expect(screen.getByRole('link', { name: '/g/' }).getAttribute('href')).toBe('/board/g');

    fireEvent.click(button('Watch thread'));
    await act(() => settle());
    expect(watchlist.getState().threads.map((t) => t.id)).toEqual([`g/${OP}`]);
    fireEvent.click(button('Stop watching'));
    await act(() => settle());
    expect(watchlist.getState().threads).toEqual([]);
    expect(button('Watch thread')).toBeTruthy();

    fireEvent.change(screen.getByPlaceholderText('Search in thread...'), { target: { value: `c${OP + 1}` } });
    fireEvent.click(button('Export thread as Markdown'));
    expect(savedFiles.map((f) => [f.name, f.type])).toEqual([[`g-${OP}.md`, 'text/markdown']]);
    expect(savedFiles[0].text).toContain('**Posts:** 3');
  });

  it('shows the lifetime badge and bar only while turned on, and "Saved to Archives" only once the snapshot is held', async () => {
    const dying = thread(285);
    await open(dying, ({ settings, archive }) => {
      settings.setState({ showThreadLifetime: true, autoSaveDyingThreads: true });
      archive.setState({ saveSnapshot: () => {} });
    });
    const badge = screen.getByTestId('lifetime-badge');
    expect(badge.textContent).toBe('Critical ~5m');
    expect(badge.title).toBe('95% to bump limit (300) — est. ~5m remaining');
    expect(badge.style.backgroundColor).toBe('rgba(255, 69, 58, 0.125)');
    expect(screen.getByTestId('bump-bar').title).toBe('95% to bump limit (285/300)');
    // The ratio alone calls for a snapshot, but the store holds none.
    expect(screen.queryByRole('button', { name: 'Saved to Archives' })).toBeNull();

    const { settings, archive } = await stores();
    act(() => {
      settings.setState({ showThreadLifetime: false });
    });
    expect(screen.queryByTestId('lifetime-badge')).toBeNull();
    // Once the store holds the thread, the badge is there.
    act(() => {
      archive.setState({ snapshots: [{ id: `g/${OP}` } as never] });
    });
    expect(button('Saved to Archives').title).toBe('Open local archive snapshots');
    expect(screen.queryByTestId('lifetime-badge')).toBeNull();
    expect(screen.queryByTestId('bump-bar')).toBeNull();
  });

  it('jumps from the post-number box to the leading digits, keeps it open on no post, and closes it on Escape', async () => {
    await open(thread(5));
    fireEvent.click(button('Go to post'));
    const box = () => screen.getByPlaceholderText('Post number...') as HTMLInputElement;
    expect(document.activeElement).toBe(box());
    fireEvent.change(box(), { target: { value: 'zz' } });
    fireEvent.keyDown(box(), { key: 'Enter' });
    fireEvent.change(box(), { target: { value: '999' } });
    fireEvent.click(button('Go'));
    expect(box().value).toBe('999');
    expect(Element.prototype.scrollIntoView).not.toHaveBeenCalled();

    // Closing with the toggle keeps the text; Escape clears it.
    fireEvent.click(button('Go to post'));
    expect(screen.queryByPlaceholderText('Post number...')).toBeNull();
    fireEvent.click(button('Go to post'));
    expect(box().value).toBe('999');
    fireEvent.keyDown(box(), { key: 'Escape' });
    expect(screen.queryByPlaceholderText('Post number...')).toBeNull();
    fireEvent.click(button('Go to post'));
    expect(box().value).toBe('');

    fireEvent.change(box(), { target: { value: `${OP + 3}th` } });
    fireEvent.keyDown(box(), { key: 'Enter' });
    expect(Element.prototype.scrollIntoView).toHaveBeenCalledWith({ block: 'center', behavior: 'smooth' });
    expect(screen.queryByPlaceholderText('Post number...')).toBeNull();
    expect(document.querySelector('[data-selected]')?.querySelector('[id]')?.id).toBe(`p${OP + 3}`);
  });

  it('keeps the Gallery out of reach in text-only mode', async () => {
    await open(thread(3), ({ settings }) => settings.setState({ textOnlyMode: true }));
    const gallery = button('Gallery');
    expect(gallery.title).toBe('Disabled in text-only mode');
    fireEvent.click(gallery);
    expect(gallery.getAttribute('aria-pressed')).toBe('false');
    expect(screen.queryByTestId('thread-gallery')).toBeNull();
  });

  it('in a narrow pane the view modes and quick filters are menus that work as the buttons do, Gallery kept out in text-only mode', async () => {
    const rect = vi.spyOn(HTMLElement.prototype, 'getBoundingClientRect').mockReturnValue(new DOMRect(0, 0, 240, 40));
    try {
      const extra = (no: number) => (no === OP + 1 ? { tim: 5, ext: '.jpg' } : {});
      await open(thread(5, extra), ({ settings }) => settings.setState({ textOnlyMode: true }));
      expect(screen.queryByText(/^Reader keys:/)).toBeNull();
      const menu = (name: string) => screen.getByRole('button', { name });
      fireEvent.click(menu('Quick filter'));
      expect(screen.getAllByRole('option').map((o) => o.textContent)).toEqual(['All 5', 'OP 1', 'Media 1', 'Unanswered 5']);
      fireEvent.click(screen.getByRole('option', { name: 'Media 1' }));
      expect(document.querySelectorAll('[data-testid=thread-rows] [id^=p]').length).toBe(1);
      fireEvent.click(menu('View mode'));
      expect((screen.getByRole('option', { name: 'Gallery' }) as HTMLButtonElement).disabled).toBe(true);
      fireEvent.click(screen.getByRole('option', { name: 'Compact' }));
      expect(menu('View mode').textContent).toBe('Compact');
    } finally {
      rect.mockRestore();
    }
  });

  it('highlights a poster ID, opens its timeline, and closes it only from outside the panel', async () => {
    await open(thread(4, (no) => ({ id: no % 2 ? 'a1b2c3zz' : 'other', ...(no === OP + 1 ? { tim: 9, ext: '.jpg' } : {}) })));
    fireEvent.click(screen.getAllByText('ID:a1b2c3zz')[0]);
    expect(screen.getByTestId('highlighted-id-chip').textContent).toBe('ID:a1b2c3zz · 2 posts');
    fireEvent.click(button('View poster timeline'));
    const dialog = screen.getByRole('dialog', { name: 'Poster Timeline' });
    expect(dialog.textContent).toContain('2 posts');
    expect(screen.getAllByTestId('timeline-post').map((c) => c.textContent?.match(/#\d+No\.\d+/)?.[0])).toEqual([`#1No.${OP + 1}`, `#2No.${OP + 3}`]);
    expect(screen.getByTestId('timeline-id-chip').style.color).toBe('rgb(161, 178, 195)');
    fireEvent.click(dialog);
    expect(screen.getByTestId('poster-timeline')).toBeTruthy();
    fireEvent.click(screen.getByTestId('poster-timeline'));
    expect(screen.queryByTestId('poster-timeline')).toBeNull();

    // The same ID again clears the highlight, its chip and the timeline button.
    fireEvent.click(screen.getAllByText('ID:a1b2c3zz')[0]);
    expect(screen.queryByTestId('highlighted-id-chip')).toBeNull();
    expect(screen.queryByRole('button', { name: 'View poster timeline' })).toBeNull();
  });

  it('says the opening post of a blocked poster is hidden, counts only the posts shown, and shows it on request', async () => {
    const ids = (no: number) => ({ id: no === OP || no === OP + 2 ? 'opid' : 'other', ...(no === OP ? { tim: 1, ext: '.png' } : {}) });
    await open(thread(4, ids), ({ blocked }) => blocked.getState().blockUser('opid', 'g'));
    expect(document.getElementById(`p${OP}`)).toBeNull();
    expect(screen.getByText('2 posts · 0 files · 2 hidden')).toBeTruthy();
    expect(screen.getByTestId('op-removed-notice').textContent).toContain('The opening post is hidden: its poster is blocked.');

    fireEvent.click(button('Show it'));
    expect(document.getElementById(`p${OP}`)).not.toBeNull();
    expect(document.getElementById(`p${OP + 2}`)).toBeNull();
    expect(screen.queryByTestId('op-removed-notice')).toBeNull();
    expect(screen.getByText('3 posts · 1 file · 1 hidden')).toBeTruthy();
    fireEvent.click(screen.getAllByText('ID:opid')[0]);
    expect(screen.getByTestId('highlighted-id-chip').textContent).toBe('ID:opid · 1 post');
  });

  it('colours the timeline chip only from six hex digits', async () => {
    await open(thread(2, () => ({ id: 'red;}<x' })));
    fireEvent.click(screen.getAllByText('ID:red;}<x')[0]);
    fireEvent.click(button('View poster timeline'));
    expect(screen.getByTestId('timeline-id-chip').getAttribute('style')).toBeNull();
  });
});

describe('thread map and scroll buttons', () => {
  const frames: FrameRequestCallback[] = [];
  const frame = () => act(() => frames.splice(0).forEach((f) => f(0)));
  beforeEach(() => {
    frames.length = 0;
    vi.stubGlobal('requestAnimationFrame', (f: FrameRequestCallback) => frames.push(f));
    vi.stubGlobal('cancelAnimationFrame', () => {});
  });
  afterEach(() => vi.unstubAllGlobals());

  it('moves the band once per animation frame without re-rendering a card', async () => {
    await open(thread(30), ({ settings }) => settings.setState({ showThreadMinimap: true }));
    const scroller = screen.getByTestId('thread-scroll');
    Object.defineProperty(scroller, 'scrollHeight', { value: 2200, configurable: true });
    Object.defineProperty(scroller, 'clientHeight', { value: 200, configurable: true });
    const band = () => screen.getByTestId('minimap-band').style.top;
    expect(band()).toBe('calc(0% - 12px)');
    const before = cardRenders.count;
    for (const top of [100, 300, 500]) {
      scroller.scrollTop = top;
      fireEvent.scroll(scroller);
    }
    expect(band()).toBe('calc(0% - 12px)');
    frame();
    expect(band()).toBe('calc(25% - 12px)');
    expect(cardRenders.count).toBe(before);
  });

  it('shows the map from 25 listed posts and 768 px, with a marker on the selected post', async () => {
    await open(thread(25), ({ settings }) => settings.setState({ showThreadMinimap: true }));
    expect(screen.getByTestId('thread-minimap')).toBeTruthy();
    fireEvent.keyDown(window, { key: 'k' });
    expect(document.querySelector(`[data-marker="hl-${OP + 24}"]`)?.getAttribute('title')).toBe(`Highlighted No.${OP + 24}`);
    act(() => {
      window.innerWidth = 767;
      window.dispatchEvent(new Event('resize'));
    });
    expect(screen.queryByTestId('thread-minimap')).toBeNull();
    act(() => {
      window.innerWidth = 1024;
      window.dispatchEvent(new Event('resize'));
    });
    fireEvent.change(screen.getByPlaceholderText('Search in thread...'), { target: { value: `c${OP + 1}` } });
    // The list takes the text up once the field has painted it, two frames on.
    frame();
    frame();
    expect(screen.queryByTestId('thread-minimap')).toBeNull();
  });

  it('shows the scroll buttons above 10 posts, also while every post is filtered out, and scrolls to either end', async () => {
    await open(thread(10), ({ settings }) => settings.setState({ showThreadScrollButtons: true }));
    expect(screen.queryByTestId('scroll-buttons')).toBeNull();
    await open(thread(11), ({ settings }) => settings.setState({ showThreadScrollButtons: true, reduceMotion: true }));
    const scroller = screen.getByTestId('thread-scroll');
    Object.defineProperty(scroller, 'scrollHeight', { value: 5000, configurable: true });
    scroller.scrollTo = vi.fn();
    fireEvent.change(screen.getByPlaceholderText('Search in thread...'), { target: { value: 'no such text' } });
    fireEvent.click(screen.getByRole('button', { name: 'Scroll to bottom' }));
    fireEvent.click(screen.getByRole('button', { name: 'Scroll to top' }));
    expect(vi.mocked(scroller.scrollTo).mock.calls).toEqual([[{ top: 5000, behavior: 'auto' }], [{ top: 0, behavior: 'auto' }]]);
  });
});
