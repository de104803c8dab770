import { act, fireEvent, render, screen, within } from '@testing-library/react';
import { MemoryRouter, Route, Routes } from 'react-router';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { fakePlatform, flushPlatform } from '../../test/fakePlatform';
import type { Board } from '../../data/api';
import type { WatcherMatch, WatcherPattern } from '../../data/filters';

const board = (id: string, ws?: number): Board => ({ board: id, title: id, ...(ws === undefined ? {} : { ws_board: ws }) }) as Board;

const pattern = (id: string, extra: Partial<WatcherPattern> = {}): WatcherPattern => ({
  id,
  pattern: `pat-${id}`,
  boards: ['g'],
  enabled: true,
  createdAt: 0,
  matchCount: 0,
  ...extra,
});

const match = (id: string, extra: Partial<WatcherMatch> = {}): WatcherMatch => ({
  id,
  patternId: 'p1',
  boardId: 'g',
  threadNo: 100,
  subject: '',
  snippet: '',
  matchedAt: Date.now() - 120_000,
  seen: false,
  ...extra,
});

class FakeNotification {
  static permission = 'default';
  static answer = 'denied';
  static requestPermission = vi.fn(async () => FakeNotification.answer);
}

async function renderPage(state: { boards?: Board[]; patterns?: WatcherPattern[]; matches?: WatcherMatch[]; showNsfw?: boolean } = {}) {
  vi.resetModules();
  const { useFilterWatcherStore } = await import('../../data/filters');
  const { useBoardStore } = await import('../../data/thread');
  const { useSettingsStore } = await import('../../core/settings/settingsStore');
  const { FilterWatcherView } = await import('./FilterWatcherView');
  await act(async () => {
    await Promise.all([useFilterWatcherStore.hydration.settled, useSettingsStore.hydration.settled]);
    await flushPlatform();
  });
  useBoardStore.setState({ boards: state.boards ?? [] });
  useSettingsStore.setState({ showNsfw: state.showNsfw ?? false });
  useFilterWatcherStore.setState({ patterns: state.patterns ?? [], matches: state.matches ?? [] });
  render(
    <MemoryRouter initialEntries={['/filter-watcher']}>
      <Routes>
        <Route path="/filter-watcher" element={<FilterWatcherView />} />
        <Route path="/board/:boardId/thread/:threadNo" element={<div data-testid="thread-page" />} />
      </Routes>
    </MemoryRouter>,
  );
  return useFilterWatcherStore;
}

const chips = () => screen.queryAllByRole('button', { pressed: false }).concat(screen.queryAllByRole('button', { pressed: true }));
const chipLabels = () => chips().map((c) => c.textContent);
const addButton = () => screen.getByRole('button', { name: 'Add' });

beforeEach(() => {
  fakePlatform.reset();
  localStorage.clear();
  FakeNotification.permission = 'default';
  FakeNotification.answer = 'denied';
  FakeNotification.requestPermission.mockClear();
  vi.stubGlobal('Notification', FakeNotification);
});
afterEach(() => vi.unstubAllGlobals());

describe('saved-search form', () => {
  it('offers no chips and no Add before the board list has loaded', async () => {
    await renderPage();
    expect(chips()).toEqual([]);
    fireEvent.change(screen.getByPlaceholderText('Regex pattern (e.g. react|nextjs)'), { target: { value: 'x' } });
    expect((addButton() as HTMLButtonElement).disabled).toBe(true);
  });

  it.each([
    [false, ['/g/', '/mu/']],
    [true, ['/g/', '/b/', '/mu/']],
  ])('with NSFW shown %s offers %j', async (showNsfw, offered) => {
    await renderPage({ boards: [board('g', 1), board('b', 0), board('mu')], showNsfw });
    expect(chipLabels()).toEqual(offered);
  });

  it('offers the first 40 boards and selects at most 10, in click order', async () => {
    const boards = Array.from({ length: 45 }, (_, i) => board(`b${i}`, 1));
    await renderPage({ boards });
    expect(chips()).toHaveLength(40);
    for (let i = 11; i >= 0; i--) fireEvent.click(screen.getByRole('button', { name: `/b${i}/` }));
    expect(screen.getByText('Boards to watch (10 selected):')).toBeTruthy();
    expect(screen.getByRole('button', { name: '/b1/' }).getAttribute('aria-pressed')).toBe('false');
    fireEvent.click(screen.getByRole('button', { name: '/b11/' }));
    expect(screen.getByText('Boards to watch (9 selected):')).toBeTruthy();
  });

  it('adds the trimmed pattern and name with the boards in click order, then empties the form', async () => {
    const store = await renderPage({ boards: [board('g'), board('v'), board('a')] });
    fireEvent.click(screen.getByRole('button', { name: '/v/' }));
    fireEvent.click(screen.getByRole('button', { name: '/g/' }));
    fireEvent.change(screen.getByPlaceholderText('Name (optional)'), { target: { value: '  Retro ' } });
    const field = screen.getByPlaceholderText('Regex pattern (e.g. react|nextjs)');
    fireEvent.change(field, { target: { value: '  amiga|atari  ' } });
    await act(async () => void fireEvent.keyDown(field, { key: 'Enter' }));
    expect(store.getState().patterns).toMatchObject([{ pattern: 'amiga|atari', name: 'Retro', boards: ['v', 'g'] }]);
    expect((field as HTMLInputElement).value).toBe('');
    expect((screen.getByPlaceholderText('Name (optional)') as HTMLInputElement).value).toBe('');
    expect(screen.getByText('Boards to watch (0 selected):')).toBeTruthy();
    expect((addButton() as HTMLButtonElement).disabled).toBe(true);
  });
});

describe('the pattern guard of saved searches', () => {
  // The same guard and message as a filter rule's, with the search's flag "i".
  it.each([
    ['(?<=a)b', 'This pattern cannot be used as a filter: lookbehind ((?<= and (?<!) is not supported in filters.'],
    ['(a)\\1', 'This pattern cannot be used as a filter: backreferences (\\1, \\k<name>) are not supported in filters.'],
    ['amiga|(', /^Invalid regular expression: .*/],
    ['a{1001}', 'This pattern cannot be used as a filter: repeat counts over 1000 are not supported in filters.'],
  ])('refuses %s with the reason, keeping the form as typed', async (typed, reason) => {
    const store = await renderPage({ boards: [board('g')] });
    fireEvent.click(screen.getByRole('button', { name: '/g/' }));
    const field = screen.getByPlaceholderText('Regex pattern (e.g. react|nextjs)');
    fireEvent.change(field, { target: { value: typed } });
    await act(async () => void fireEvent.click(addButton()));
    expect(store.getState().patterns).toEqual([]);
    const shown = screen.getByTestId('watcher-pattern-refused').textContent;
    if (typeof reason === 'string') expect(shown).toBe(reason);
    else expect(shown).toMatch(reason);
    expect((field as HTMLInputElement).value).toBe(typed);
    const { filterRuleRefusal } = await import('../../data/filters');
    if (typeof reason === 'string') expect(filterRuleRefusal({ type: 'regex', pattern: typed })).toBe(reason);
  });

  it.each([['(^)?foo'], ['(?:a|aa){4}a*b'], ['amiga|atari']])('takes %s', async (typed) => {
    const store = await renderPage({ boards: [board('g')] });
    fireEvent.click(screen.getByRole('button', { name: '/g/' }));
    fireEvent.change(screen.getByPlaceholderText('Regex pattern (e.g. react|nextjs)'), { target: { value: typed } });
    await act(async () => void fireEvent.click(addButton()));
    expect(store.getState().patterns.map((p) => p.pattern)).toEqual([typed]);
  });

  it('keeps a stored search that cannot run, and says why', async () => {
    await renderPage({ patterns: [pattern('p1', { pattern: 'cat(?=s)' }), pattern('p2', { pattern: 'cats' })] });
    fireEvent.click(screen.getByRole('tab', { name: /^Patterns/ }));
    const rows = screen.getAllByTestId('watcher-pattern');
    expect(rows).toHaveLength(2);
    expect(rows[0].textContent).toContain('lookahead ((?= and (?!) is not supported in filters. It is kept and matches nothing.');
    expect(rows[1].textContent).not.toContain('cannot be used');
  });
});

describe('saved-search header', () => {
  it('disables the scan button while every search is paused', async () => {
    const store = await renderPage({ patterns: [pattern('p1', { enabled: false })] });
    expect((screen.getByRole('button', { name: 'Scan Now' }) as HTMLButtonElement).disabled).toBe(true);
    await act(async () => {
      store.getState().togglePattern('p1');
    });
    expect((screen.getByRole('button', { name: 'Scan Now' }) as HTMLButtonElement).disabled).toBe(false);
    await act(async () => {
      store.setState({ scanning: true });
    });
    expect((screen.getByRole('button', { name: 'Scanning...' }) as HTMLButtonElement).disabled).toBe(true);
  });

  it.each([
    ['granted already', 'granted', 'denied', false, 0],
    ['granted when asked', 'default', 'granted', false, 1],
    ['refused when asked', 'default', 'denied', true, 1],
  ])('"Enable Alerts" when %s', async (_name, permission, answer, stays, asks) => {
    FakeNotification.permission = 'default';
    FakeNotification.answer = answer;
    await renderPage();
    FakeNotification.permission = permission;
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Enable Alerts' })));
    expect(screen.queryByRole('button', { name: 'Enable Alerts' }) !== null).toBe(stays);
    expect(FakeNotification.requestPermission).toHaveBeenCalledTimes(asks);
  });
});

describe('saved-search tabs', () => {
  it('lists matches newest first, labels them by search, and opening one marks it seen', async () => {
    const store = await renderPage({
      patterns: [pattern('p1', { name: 'Retro' }), pattern('p2')],
      matches: [
        match('m1', { threadNo: 1, subject: 'Subject one', snippet: 'ignored' }),
        match('m2', { threadNo: 2, patternId: 'p2', snippet: 'only a snippet', seen: true }),
        match('m3', { threadNo: 3, patternId: 'gone' }),
      ],
    });
    expect(screen.getByRole('tab', { name: 'Matches (2 new)' }).getAttribute('aria-selected')).toBe('true');
    const rows = screen.getAllByTestId('watcher-match');
    expect(rows.map((r) => within(r).queryByText(/^No\./)?.textContent)).toEqual(['No.1', 'No.2', 'No.3']);
    expect(within(rows[0]).getByText('Retro')).toBeTruthy();
    expect(within(rows[0]).getByText('Subject one')).toBeTruthy();
    expect(within(rows[1]).getByText('pat-p2')).toBeTruthy();
    expect(within(rows[1]).getByText('only a snippet')).toBeTruthy();
    expect(within(rows[1]).queryByText('NEW')).toBeNull();
    // A match whose search is gone has no label.
    expect(within(rows[2]).queryByText(/pat-|Retro/)).toBeNull();
    expect(rows[0].getAttribute('href')).toBe('/board/g/thread/1');
    fireEvent.click(rows[0]);
    expect(screen.getByTestId('thread-page')).toBeTruthy();
    expect(store.getState().matches[0].seen).toBe(true);
    expect(store.getState().unseenCount()).toBe(1);
  });

  it('"Mark all read" and "Clear all" act at once; the empty list says so', async () => {
    const store = await renderPage({ patterns: [pattern('p1', { matchCount: 4 })], matches: [match('m1'), match('m2')] });
    fireEvent.click(screen.getByRole('button', { name: 'Mark all read' }));
    expect(screen.getByRole('tab', { name: 'Matches (0 new)' })).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Clear all' }));
    expect(screen.getByText('No matches yet')).toBeTruthy();
    expect(screen.getByText('Add patterns and scan boards to find matching threads')).toBeTruthy();
    expect(screen.queryByRole('button', { name: 'Clear all' })).toBeNull();
    expect(store.getState().patterns[0].matchCount).toBe(4);
  });

  it('keeps a name as typed while it is edited, stores it trimmed, and shows the stored name once the field is left', async () => {
    const store = await renderPage({ patterns: [pattern('p1', { name: 'My' })] });
    fireEvent.click(screen.getByRole('tab', { name: 'Patterns (1)' }));
    const field = screen.getByLabelText('Search name') as HTMLInputElement;
    fireEvent.focus(field);
    for (const typed of ['My ', 'My s', 'My search ']) fireEvent.change(field, { target: { value: typed } });
    expect(field.value).toBe('My search ');
    expect(store.getState().patterns[0].name).toBe('My search');
    fireEvent.blur(field);
    expect(field.value).toBe('My search');
    fireEvent.focus(field);
    fireEvent.change(field, { target: { value: '  ' } });
    expect(field.value).toBe('  ');
    expect(store.getState().patterns[0].name).toBeUndefined();
    fireEvent.blur(field);
    expect(field.value).toBe('');
  });

  it('lists searches with their boards and counts; renames, pauses and removes them; flags a runaway one', async () => {
    const store = await renderPage({
      patterns: [pattern('p1', { name: 'Retro', boards: ['g', 'v'], matchCount: 1 }), pattern('p2', { pattern: '(a+)+$' })],
    });
    fireEvent.click(screen.getByRole('tab', { name: 'Patterns (2)' }));
    const rows = () => screen.getAllByTestId('watcher-pattern');
    expect(within(rows()[0]).getByText('/g/, /v/ · 1 match')).toBeTruthy();
    expect(within(rows()[1]).getByText('/(a+)+$/i')).toBeTruthy();
    expect((within(rows()[1]).getByPlaceholderText('Untitled search') as HTMLInputElement).value).toBe('');

    fireEvent.change(within(rows()[0]).getByLabelText('Search name'), { target: { value: 'Retro games ' } });
    expect(store.getState().patterns[0].name).toBe('Retro games');
    fireEvent.click(within(rows()[0]).getByRole('button', { name: 'Active' }));
    expect(within(rows()[0]).getByRole('button', { name: 'Paused' })).toBeTruthy();
    expect(store.getState().patterns[0].enabled).toBe(false);

    expect(screen.queryByRole('status')).toBeNull();
    await act(async () => {
      store.setState({ overranPatternIds: ['p2'] });
    });
    expect(within(rows()[1]).getByRole('status').textContent).toMatch(/Too slow/);

    fireEvent.click(within(rows()[1]).getByRole('button', { name: 'Remove search' }));
    fireEvent.click(within(rows()[0]).getByRole('button', { name: 'Remove search' }));
    expect(screen.getByText('No patterns')).toBeTruthy();
    expect(screen.getByText('Add a regex pattern above to start watching')).toBeTruthy();
  });
});
