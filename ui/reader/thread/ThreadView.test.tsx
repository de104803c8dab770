import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { MemoryRouter, Route, Routes } from 'react-router';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { fakePlatform, flushPlatform } from '../../test/fakePlatform';
import { scriptHttp, settle } from '../../data/testing/httpScript';

const cardRenders = vi.hoisted(() => ({ count: 0 }));
vi.mock('../post', async (importOriginal) => {
  const real = await importOriginal<typeof import('../post')>();
  return {
    ...real,
    PostCard: (props: { post: { no: number; com?: string } }) => {
      cardRenders.count++;
      return <div id={`p${props.post.no}`}>{props.post.com}</div>;
    },
  };
});

const OP = 1000;
const thread = (n: number, extra: (no: number) => object = () => ({})) => ({
  posts: Array.from({ length: n }, (_, i) => ({ no: OP + i, resto: i === 0 ? 0 : OP, com: `c${OP + i}`, ...extra(OP + i) })),
});

async function open(answer: object) {
  cleanup();
  vi.resetModules();
  const { ThreadView } = await import('../ThreadView');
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
    await settle();
  });
  await act(() => http.held[0].answer(answer));
  return http;
}

const rowsEl = () => screen.getByTestId('thread-rows');
const chip = (label: string) => screen.getAllByRole('button').find((b) => b.textContent?.startsWith(`${label} `))!;

beforeEach(() => {
  fakePlatform.reset();
  localStorage.clear();
  cardRenders.count = 0;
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
    expect(screen.getByText('No posts match current filters')).toBeTruthy();
    expect(screen.getByText('Try adjusting your search or filter rules.')).toBeTruthy();
  });
});
