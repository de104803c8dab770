import { act, fireEvent, render, screen } from '@testing-library/react';
import { MemoryRouter, useLocation } from 'react-router';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { useBoardStore } from '../../data/thread';
import { useUiStore } from '../../core/uiStore';
import { CommandPalette } from './CommandPalette';

function Where() {
  return <div data-testid="where">{useLocation().pathname}</div>;
}

async function mount() {
  render(
    <MemoryRouter initialEntries={['/settings']}>
      <CommandPalette />
      <Where />
    </MemoryRouter>,
  );
  act(() => useUiStore.getState().openCommandPalette());
  // The open palette is a lazy chunk, transformed on first import.
  await screen.findByRole('textbox', { name: 'Command' }, { timeout: 5000 });
}

const input = () => screen.getByRole('textbox', { name: 'Command' }) as HTMLInputElement;
const key = (k: string) => {
  const event = new KeyboardEvent('keydown', { key: k, bubbles: true, cancelable: true });
  act(() => void input().dispatchEvent(event));
  return event;
};
const selectedRow = () => screen.getByRole('option', { selected: true }).dataset.row;

describe('CommandPalette', () => {
  beforeEach(() => {
    useUiStore.setState({ isCommandPaletteOpen: false, contextMenu: null });
    useBoardStore.setState({ boards: [{ board: 'g', title: 'Technology' }], boardsLoaded: true });
  });

  it('a pasted thread link and Enter land on the thread route and close the palette', async () => {
    await mount();
    fireEvent.change(input(), { target: { value: 'https://boards.example.org/g/thread/424242/some-title#p424250' } });
    expect(key('Enter').defaultPrevented).toBe(true);
    expect(screen.getByTestId('where').textContent).toBe('/board/g/thread/424242');
    expect(useUiStore.getState().isCommandPaletteOpen).toBe(false);
  });

  it('the arrows move the selection within the rows, and a new query selects the first row again', async () => {
    await mount();
    expect(selectedRow()).toBe('action:home');
    expect(key('ArrowUp').defaultPrevented).toBe(true);
    expect(selectedRow()).toBe('action:home');
    for (let i = 0; i < 20; i++) key('ArrowDown');
    expect(selectedRow()).toBe('board:g');
    fireEvent.change(input(), { target: { value: 'tech' } });
    expect(selectedRow()).toBe('board:g');
    fireEvent.change(input(), { target: { value: 'zz-z' } });
    expect(screen.getByText('No results.')).toBeTruthy();
    key('Enter');
    expect(screen.getByTestId('where').textContent).toBe('/settings');
  });

  it('a typed board the source does not list opens nothing: the palette says it is unknown', async () => {
    await mount();
    fireEvent.change(input(), { target: { value: 'setti' } });
    expect(screen.queryAllByRole('option').map((o) => o.dataset.row)).toEqual(['action:settings']);
    expect(screen.getByTestId('palette-unknown-board').textContent).toBe('4chan has no board /setti/.');
    fireEvent.change(input(), { target: { value: 'zzz' } });
    expect(screen.queryAllByRole('option')).toEqual([]);
    expect(screen.queryByText('No results.')).toBeNull();
    key('Enter');
    expect(screen.getByTestId('where').textContent).toBe('/settings');
    expect(useUiStore.getState().isCommandPaletteOpen).toBe(true);
  });

  it('Escape in the input closes it and goes no further; a press on the backdrop closes it too', async () => {
    await mount();
    const later = vi.fn();
    window.addEventListener('keydown', later);
    key('Escape');
    window.removeEventListener('keydown', later);
    expect(later).not.toHaveBeenCalled();
    expect(useUiStore.getState().isCommandPaletteOpen).toBe(false);

    act(() => useUiStore.getState().openCommandPalette());
    expect(input().value).toBe('');
    fireEvent.mouseDown(screen.getByRole('dialog'));
    expect(useUiStore.getState().isCommandPaletteOpen).toBe(true);
    fireEvent.mouseDown(screen.getByTestId('command-palette'));
    expect(useUiStore.getState().isCommandPaletteOpen).toBe(false);
  });

  it('opening asks for the board list only while none has loaded', async () => {
    const fetchBoards = vi.fn(async () => {});
    useBoardStore.setState({ boardsLoaded: false, fetchBoards });
    await mount();
    expect(fetchBoards).toHaveBeenCalledWith(false, false, '4chan');
    act(() => useUiStore.getState().closeCommandPalette());
    useBoardStore.setState({ boardsLoaded: true });
    act(() => useUiStore.getState().openCommandPalette());
    expect(fetchBoards).toHaveBeenCalledTimes(1);
  });
});
