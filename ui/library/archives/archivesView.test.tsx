import { act, fireEvent, render, screen, within } from '@testing-library/react';
import type { ComponentType } from 'react';
import { MemoryRouter, Route, Routes, useLocation } from 'react-router';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { fakePlatform, flushPlatform } from '../../test/fakePlatform';
import type { Post } from '../../data/api';

async function setUp() {
  vi.resetModules();
  const [store, view, backup] = await Promise.all([import('../../data/library'), import('./ArchivesView'), import('../../data/backup/backup')]);
  await act(() => flushPlatform());
  return { store: store.useArchiveStore, ArchivesView: view.ArchivesView, backup };
}

function Where() {
  return <div data-testid="where">{useLocation().pathname}</div>;
}

function show(View: ComponentType) {
  render(
    <MemoryRouter initialEntries={['/archives']}>
      <Routes>
        <Route path="/archives" element={<View />} />
        <Route path="*" element={<Where />} />
      </Routes>
    </MemoryRouter>,
  );
}

const posts = (threadNo: number, n: number, op: Partial<Post> = {}): Post[] =>
  Array.from({ length: n }, (_, i) => (i === 0 ? { no: threadNo, resto: 0, ...op } : { no: threadNo + i, resto: threadNo, com: `reply ${i}` }));

const entries = () => screen.queryAllByTestId('archive-entry');
const cards = () => screen.queryAllByTestId('archive-post');
const type = (placeholder: string, value: string) => fireEvent.change(screen.getByPlaceholderText(placeholder), { target: { value } });

beforeEach(() => {
  fakePlatform.reset();
  localStorage.clear();
});

describe('archives page', () => {
  it('shows the empty state with Clear All disabled', async () => {
    const { ArchivesView } = await setUp();
    show(ArchivesView);
    expect(screen.getByText('No saved archives yet')).toBeTruthy();
    expect(screen.getByText('0 saved threads')).toBeTruthy();
    expect((screen.getByRole('button', { name: 'Clear All' }) as HTMLButtonElement).disabled).toBe(true);
  });

  it('opens on the newest snapshot; the list search never changes the selection; a new pick empties the post search', async () => {
    const { store, ArchivesView } = await setUp();
    vi.spyOn(Date, 'now').mockReturnValue(1);
    store.getState().saveSnapshot({ boardId: 'g', threadNo: 51234, posts: posts(51234, 3, { sub: 'Old &amp; gold' }), bumpLimit: 300 });
    vi.spyOn(Date, 'now').mockReturnValue(2);
    store.getState().saveSnapshot({ boardId: 'tv', threadNo: 900, posts: posts(900, 2, { com: 'newest thread' }), bumpLimit: 300 });
    show(ArchivesView);
    expect(screen.getByText('2 saved threads')).toBeTruthy();
    const detail = screen.getByTestId('archive-detail');
    expect(within(detail).getAllByText('/tv/ No.900').length).toBeGreaterThan(0);

    type('Search archives...', ' 123 ');
    expect(entries().map((e) => e.textContent)).toEqual([expect.stringContaining('/g/ No.51234')]);
    expect(within(detail).getAllByText('/tv/ No.900').length).toBeGreaterThan(0);
    type('Search archives...', 'nothing like it');
    expect(screen.getByText('No matches.')).toBeTruthy();
    type('Search archives...', '   ');
    expect(entries()).toHaveLength(2);

    type('Search within this archive...', 'newest');
    expect(cards()).toHaveLength(1);
    fireEvent.click(entries()[1]);
    expect((screen.getByPlaceholderText('Search within this archive...') as HTMLInputElement).value).toBe('');
    expect(within(detail).getByRole('heading', { name: 'Old & gold' })).toBeTruthy();

    // Delete keeps the post query and shows the newest remaining snapshot.
    type('Search within this archive...', 'reply');
    fireEvent.click(screen.getByRole('button', { name: 'Delete' }));
    expect(within(screen.getByTestId('archive-detail')).getAllByText('/tv/ No.900').length).toBeGreaterThan(0);
    expect((screen.getByPlaceholderText('Search within this archive...') as HTMLInputElement).value).toBe('reply');
    fireEvent.click(screen.getByRole('button', { name: 'Open Live Thread' }));
    expect(screen.getByTestId('where').textContent).toBe('/board/tv/thread/900');
  });

  it('draws at most 220 cards; post cards show the id, the decoded subject and "(no comment)"', async () => {
    const { store, ArchivesView } = await setUp();
    const big = posts(1000, 500, { sub: 'Fish &amp; chips', id: 'Ab12' });
    store.getState().saveSnapshot({ boardId: 'g', threadNo: 1000, posts: big, bumpLimit: 300 });
    show(ArchivesView);
    expect(screen.getByText('1 saved thread')).toBeTruthy();
    expect(cards()).toHaveLength(220);
    expect(screen.getByText('Showing first 220 matches.')).toBeTruthy();
    const op = cards()[0];
    expect(within(op).getByText('ID:Ab12')).toBeTruthy();
    expect(within(op).getByText('Fish & chips')).toBeTruthy();
    expect(within(op).getByText('(no comment)')).toBeTruthy();
    type('Search within this archive...', 'reply 1');
    // reply 1, 10-19, 100-199: 111 posts
    expect(cards()).toHaveLength(111);
    type('Search within this archive...', 'reply 49');
    expect(cards()).toHaveLength(11);
    expect(screen.queryByText('Showing first 220 matches.')).toBeNull();
    fireEvent.click(screen.getByRole('button', { name: 'Clear All' }));
    expect(screen.getByText('No saved archives yet')).toBeTruthy();
  });

  it('a snapshot from a sync pack, with odd fields, shows its count and no posts; its exports still save', async () => {
    const { store, ArchivesView, backup } = await setUp();
    const saved: [string, string, string][] = [];
    vi.spyOn(backup, 'downloadTextFile').mockImplementation((c, f, t) => void saved.push([c, f, t]));
    store.getState().mergeMetadataSnapshots([
      { id: 'a/7', boardId: 'a', threadNo: 7, title: 99, snippet: ['x'], postCount: 40, lastPostNo: 50, bumpLimit: 300, savedAt: 5 },
    ]);
    show(ArchivesView);
    expect(entries()[0].textContent).toContain('40 posts');
    expect(entries()[0].textContent).toContain('99');
    expect(screen.getByText('No posts match this query.')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Export Markdown' }));
    fireEvent.click(screen.getByRole('button', { name: 'Export JSON' }));
    expect(saved.map(([, f, t]) => [f, t])).toEqual([
      ['a-7-archive.md', 'text/markdown'],
      ['a-7-archive.json', 'application/json'],
    ]);
    expect(saved[0][0]).toBe('# Thread No.7\n**Board:** /a/ | **Thread:** 7 | **Posts:** 0\n');
  });
});
