import { fireEvent, render, screen } from '@testing-library/react';
import { useState } from 'react';
import { describe, expect, it, vi } from 'vitest';
import { EmptyState } from './EmptyState';
import { SearchInput } from './SearchInput';
import { SelectMenu } from './SelectMenu';

const options = [
  { value: 'dark', label: 'Dark' },
  { value: 'light', label: 'Light' },
  { value: 'off', label: 'Off', disabled: true },
];

function renderMenu(value = 'dark', disabled = false) {
  const onChange = vi.fn();
  render(
    <div>
      <SelectMenu value={value} options={options} onChange={onChange} disabled={disabled} ariaLabel="Theme" />
      <p>outside</p>
    </div>,
  );
  const trigger = screen.getByRole('button', { name: 'Theme' });
  return { onChange, trigger };
}

describe('SelectMenu', () => {
  it('opens on the trigger, closes on a second press of it, on an outside press and on Escape', () => {
    const { trigger } = renderMenu();
    fireEvent.click(trigger);
    expect(screen.getByRole('listbox')).toBeTruthy();
    fireEvent.mouseDown(trigger);
    fireEvent.click(trigger);
    expect(screen.queryByRole('listbox')).toBeNull();
    fireEvent.click(trigger);
    fireEvent.mouseDown(screen.getByText('outside'));
    expect(screen.queryByRole('listbox')).toBeNull();
    fireEvent.click(trigger);
    fireEvent.keyDown(window, { key: 'Escape' });
    expect(screen.queryByRole('listbox')).toBeNull();
  });

  it('reports the chosen option, also the selected one, and ignores disabled ones', () => {
    const { trigger, onChange } = renderMenu();
    fireEvent.click(trigger);
    fireEvent.click(screen.getByRole('option', { name: 'Dark' }));
    fireEvent.click(trigger);
    fireEvent.click(screen.getByRole('option', { name: 'Off' }));
    expect(onChange.mock.calls).toEqual([['dark']]);
  });

  const focused = () => (document.activeElement as HTMLElement | null)?.textContent;
  const keyOn = (key: string) => fireEvent.keyDown(document.activeElement!, { key });

  it('from the keyboard: an arrow opens on the chosen option, the arrows skip disabled ones, Enter chooses, the focus goes back', () => {
    const five = [...options, { value: 'sepia', label: 'Sepia' }, { value: 'blue', label: 'Blue' }];
    const onChange = vi.fn();
    render(<SelectMenu value="light" options={five} onChange={onChange} ariaLabel="Theme" />);
    const trigger = screen.getByRole('button', { name: 'Theme' });
    trigger.focus();
    keyOn('ArrowDown');
    expect(screen.getByRole('listbox')).toBeTruthy();
    expect(focused()).toBe('Light');
    const moves: [string, string][] = [
      ['ArrowDown', 'Sepia'],
      ['ArrowDown', 'Blue'],
      ['ArrowDown', 'Blue'],
      ['Home', 'Dark'],
      ['ArrowUp', 'Dark'],
      ['End', 'Blue'],
      ['ArrowUp', 'Sepia'],
      ['ArrowUp', 'Light'],
    ];
    for (const [key, label] of moves) {
      keyOn(key);
      expect(`${key} → ${focused()}`).toBe(`${key} → ${label}`);
    }
    keyOn('ArrowDown');
    fireEvent.click(document.activeElement!);
    expect(onChange.mock.calls).toEqual([['sepia']]);
    expect(screen.queryByRole('listbox')).toBeNull();
    expect(document.activeElement).toBe(trigger);
  });

  it('Escape in the list closes it and goes no further; the focus goes back to the button', () => {
    const { trigger } = renderMenu();
    const later = vi.fn();
    window.addEventListener('keydown', later);
    trigger.focus();
    keyOn('Enter');
    expect(focused()).toBe('Dark');
    keyOn('Escape');
    window.removeEventListener('keydown', later);
    expect(screen.queryByRole('listbox')).toBeNull();
    expect(document.activeElement).toBe(trigger);
    expect(later).not.toHaveBeenCalled();
  });

  it('shows a value that matches no option as it is, with nothing selected', () => {
    const { trigger } = renderMenu('sepia');
    expect(trigger.textContent).toBe('sepia');
    fireEvent.click(trigger);
    expect(screen.getAllByRole('option').some((o) => o.getAttribute('aria-selected') === 'true')).toBe(false);
  });

  it('does not open while disabled', () => {
    const { trigger } = renderMenu('dark', true);
    fireEvent.click(trigger);
    expect(screen.queryByRole('listbox')).toBeNull();
  });
});

describe('SearchInput', () => {
  it('shows the clear button only with text, and clearing empties the value', () => {
    function Box() {
      const [v, setV] = useState('');
      return <SearchInput value={v} onChange={setV} />;
    }
    render(<Box />);
    expect(screen.queryByRole('button', { name: 'Clear search' })).toBeNull();
    fireEvent.change(screen.getByPlaceholderText('Search...'), { target: { value: 'a' } });
    fireEvent.click(screen.getByRole('button', { name: 'Clear search' }));
    expect((screen.getByPlaceholderText('Search...') as HTMLInputElement).value).toBe('');
  });
});

describe('EmptyState', () => {
  it.each([
    [{ actionLabel: 'Retry' }, false],
    [{ onAction: () => {} }, false],
    [{ actionLabel: 'Retry', onAction: () => {} }, true],
  ])('shows the action button only with both label and action: %o', (props, shown) => {
    render(<EmptyState title="Nothing here" description="" {...props} />);
    expect(screen.queryByRole('button') !== null).toBe(shown);
    expect(screen.queryByText('', { selector: 'p' })).toBeNull();
  });
});
