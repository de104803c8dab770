import { describe, expect, it } from 'vitest';
import { matchPath } from 'react-router';
import { boardPath, threadPath } from './paths';

describe('board and thread paths', () => {
  it.each([
    ['g', '/board/g'],
    ['λ', '/board/%CE%BB'],
    ['a/b', '/board/a%2Fb'],
    ['..', '/board/%252E%252E'],
    ['.', '/board/%252E'],
    ['x?y#z', '/board/x%3Fy%23z'],
  ])('board %s is one segment: %s', (id, path) => {
    expect(boardPath(id)).toBe(path);
    // One segment that no URL parser resolves away.
    const parsed = new URL(boardPath(id), 'driftwell://localhost').pathname;
    expect(parsed).toBe(path);
    expect(matchPath("/board/:boardId", parsed)).not.toBeNull();
  });

  it('a thread path encodes the board and the number', () => {
    expect(threadPath('a/b', 123)).toBe('/board/a%2Fb/thread/123');
    expect(new URL(threadPath('..', 1), 'driftwell://localhost').pathname).toBe('/board/%252E%252E/thread/1');
    expect(matchPath('/board/:boardId/thread/:threadNo', threadPath('Ω', '9'))?.params).toEqual({ boardId: '%CE%A9', threadNo: '9' });
  });
});
