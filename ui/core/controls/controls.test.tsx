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
