import { act, fireEvent, render, screen } from '@testing-library/react';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { useUiStore, type ContextMenuItem } from '../../core/uiStore';
import { ContextMenu } from './ContextMenu';
import { placeMenu } from './placeMenu';

describe('placeMenu keeps the menu inside the window', () => {
  const view = { viewportWidth: 1200, viewportHeight: 800 };
  it.each([
    ['near the top-left corner: exactly at the pointer', 20, 30, 240, 200, 20, 30],
    ['5 px from the right edge: right edge 10 px inside', 1195, 100, 240, 200, 950, 100],
    ['5 px from the bottom edge: bottom edge 10 px inside', 100, 795, 240, 200, 100, 590],
    ['both edges at once', 1195, 795, 240, 200, 950, 590],
    ['exactly touching the margin stays', 950, 590, 240, 200, 950, 590],
    ['wider than the window less 20 px: 10 px from the left', 300, 100, 1190, 200, 10, 100],
    ['higher than the window less 20 px: 10 px from the top', 100, 300, 240, 790, 100, 10],
  ])('%s', (_name, x, y, width, height, ex, ey) => {
    expect(placeMenu({ x, y, width, height, ...view })).toEqual({ x: ex, y: ey });
  });
});

function open(items: Partial<ContextMenuItem>[], title?: string) {
  const full = items.map((i, n) => ({ id: `i${n}`, label: `Item ${n}`, onSelect: () => {}, ...i }));
  act(() => useUiStore.getState().openContextMenu({ x: 1000, y: 700, title, items: full }));
  return full;
}

describe('ContextMenu', () => {
  beforeEach(() => {
    useUiStore.setState({ contextMenu: null, isCommandPaletteOpen: false, isShortcutHelpOpen: false });
    Object.assign(window, { innerWidth: 1024, innerHeight: 768 });
  });

  it('is measured and moved inside the window before it shows', () => {
    const rect = vi.spyOn(HTMLElement.prototype, 'getBoundingClientRect').mockReturnValue({ width: 240, height: 120 } as DOMRect);
    render(<ContextMenu />);
    open([{}], '/g/ No.123');
    const menu = screen.getByTestId('context-menu');
    expect([menu.style.left, menu.style.top]).toEqual(['774px', '638px']);
    expect(screen.getByText('/g/ No.123')).toBeTruthy();
    rect.mockRestore();
  });

  it('Escape closes only the menu; no later handler sees the key', () => {
    render(<ContextMenu />);
    open([{}]);
    const later = vi.fn();
    window.addEventListener('keydown', later);
    const event = new KeyboardEvent('keydown', { key: 'Escape', bubbles: true, cancelable: true });
    act(() => void document.body.dispatchEvent(event));
    window.removeEventListener('keydown', later);
    expect(useUiStore.getState().contextMenu).toBeNull();
    expect(event.defaultPrevented).toBe(true);
    expect(later).not.toHaveBeenCalled();
  });

  it.each([
    ['a resize', () => window.dispatchEvent(new Event('resize'))],
    ['a scroll of an inner pane', () => document.body.appendChild(document.createElement('div')).dispatchEvent(new Event('scroll'))],
    ['a press outside', () => fireEvent.mouseDown(screen.getByTestId('context-menu-layer'))],
    ['a right-click outside', () => fireEvent.contextMenu(screen.getByTestId('context-menu-layer'))],
  ])('closes on %s', (_name, trigger) => {
    render(<ContextMenu />);
    open([{}]);
    act(() => void trigger());
    expect(useUiStore.getState().contextMenu).toBeNull();
  });

  it('a press or right-click inside the menu keeps it open, and the outside press reaches nothing below', () => {
    const below = vi.fn();
    render(
      <>
        <button type="button" onMouseDown={below}>
          below
        </button>
        <ContextMenu />
      </>,
    );
    open([{}]);
    fireEvent.mouseDown(screen.getByText('Item 0'));
    const right = fireEvent.contextMenu(screen.getByTestId('context-menu'));
    expect(right).toBe(false); // default prevented: the web view shows nothing
    expect(useUiStore.getState().contextMenu).not.toBeNull();
    const pressed = fireEvent.mouseDown(screen.getByTestId('context-menu-layer'));
    expect(pressed).toBe(false);
    expect(below).not.toHaveBeenCalled();
  });

  it('choosing closes the menu before the action runs, so an action can open a new menu', () => {
    render(<ContextMenu />);
    const seenOpen: boolean[] = [];
    const disabled = vi.fn();
    open([
      { label: 'Copy', onSelect: () => void seenOpen.push(!!useUiStore.getState().contextMenu) },
      { label: 'Off', disabled: true, onSelect: disabled },
    ]);
    fireEvent.click(screen.getByText('Off'));
    expect(disabled).not.toHaveBeenCalled();
    fireEvent.click(screen.getByText('Copy'));
    expect(seenOpen).toEqual([false]);
    expect(screen.queryByTestId('context-menu')).toBeNull();

    open([{ label: 'Again', onSelect: () => useUiStore.getState().openContextMenu({ x: 5, y: 5, items: [{ id: 'n', label: 'Next', onSelect: () => {} }] }) }]);
    fireEvent.click(screen.getByText('Again'));
    expect(screen.getByText('Next')).toBeTruthy();
  });

  it('opening the palette closes the menu', () => {
    render(<ContextMenu />);
    open([{}]);
    act(() => useUiStore.getState().openCommandPalette());
    expect(screen.queryByTestId('context-menu')).toBeNull();
  });
});
