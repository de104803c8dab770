import { describe, expect, it } from 'vitest';
import { fireEvent, render } from '@testing-library/react';
import { FlagIcon } from './FlagIcon';

describe('FlagIcon', () => {
  it('shows the picture until it fails, then the emoji for good', () => {
    const { container, getByRole } = render(<FlagIcon emoji="🇺🇸" imageUrl="http://127.0.0.1/us.gif" title="United States" code="US" />);
    const img = getByRole('img');
    expect(img.getAttribute('alt')).toBe('US');
    expect(img.getAttribute('loading')).toBe('lazy');
    fireEvent.error(img);
    expect(container.querySelector('img')).toBeNull();
    expect(container.textContent).toBe('🇺🇸');
    expect(container.firstElementChild?.getAttribute('title')).toBe('United States');
  });

  it('shows the emoji when there is no picture', () => {
    const { container } = render(<FlagIcon emoji="🐸" title="Kekistan" code="KN" />);
    expect(container.querySelector('img')).toBeNull();
    expect(container.textContent).toBe('🐸');
  });
});
