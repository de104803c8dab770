import { describe, expect, it } from 'vitest';
import { nextTabStop } from './useModalFocus';

describe('nextTabStop', () => {
  const [a, b, c] = ['a', 'b', 'c'].map((id) => Object.assign(document.createElement('button'), { id }));
  const list = [a, b, c];
  const outside = document.createElement('button');
  it.each<[string, Element | null, boolean, HTMLElement | null]>([
    ['Tab moves on', a, false, b],
    ['Tab from the last comes round to the first', c, false, a],
    ['Shift+Tab moves back', b, true, a],
    ['Shift+Tab from the first comes round to the last', a, true, c],
    ['Tab from outside (the layer itself) goes to the first', outside, false, a],
    ['Shift+Tab from outside goes to the last', outside, true, c],
    ['nothing focused: Tab goes to the first', null, false, a],
  ])('%s', (_, from, back, expected) => {
    expect(nextTabStop(list, from, back)).toBe(expected);
  });
  it('a layer without controls has no stop', () => {
    expect(nextTabStop([], a, false)).toBeNull();
  });
});
