import { act, render } from '@testing-library/react';
import { MemoryRouter, useNavigate, type NavigateFunction } from 'react-router';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { useSettingsStore } from '../../core/settings/settingsStore';
import { HOVER_PREFETCH_MS, installThreadEntry, useThreadRouteEntry } from './threadEntry';
import { pageRoutes } from './pageRoutes';

const asked = vi.hoisted(() => [] as [string, number][]);
const priorities = vi.hoisted(() => [] as (string | undefined)[]);
vi.mock('../../data/thread/prefetch', () => ({
  prefetchThreadData: (boardId: string, threadNo: number, priority?: string) => {
    asked.push([boardId, threadNo]);
    priorities.push(priority);
  },
}));

let stop = () => {};
function install() {
  stop = installThreadEntry(pageRoutes, document);
}

/** Routes that only watch for thread entries, and a way to move between locations. */
function renderRoutes(path = '/'): { navigate: (to: string) => void } {
  let nav: NavigateFunction = () => {};
  function Probe() {
    useThreadRouteEntry(pageRoutes);
    nav = useNavigate();
    return null;
  }
  render(
    <MemoryRouter initialEntries={[path]}>
      <Probe />
    </MemoryRouter>,
  );
  return {
    navigate: (to) =>
      act(() => {
        void nav(to);
      }),
  };
}

function link(href: string): HTMLElement {
  const a = document.createElement('a');
  a.href = href;
  const inner = document.createElement('span');
  a.append(inner);
  document.body.append(a);
  return inner;
}

beforeEach(() => {
  asked.length = 0;
  priorities.length = 0;
  useSettingsStore.setState({ hasHydrated: true });
});
afterEach(() => {
  stop();
  document.body.innerHTML = '';
  vi.useRealTimers();
});

describe('starting a thread before its page renders', () => {
  it('asks when the routes render a thread location, with the parameters the page reads, once per location', () => {
    const routes = renderRoutes();
    routes.navigate('/board/g');
    routes.navigate('/board/g/thread/abc');
    expect(asked).toEqual([]);
    routes.navigate('/board/g/thread/123');
    routes.navigate('/board/%CE%BB/thread/9');
    expect(asked).toEqual([
      ['g', 123],
      ['λ', 9],
    ]);
  });

  it('asks for the thread the page opens on', () => {
    renderRoutes('/board/g/thread/77');
    expect(asked).toEqual([['g', 77]]);
  });

  it('waits for the settings that choose the request', () => {
    useSettingsStore.setState({ hasHydrated: false });
    const routes = renderRoutes();
    routes.navigate('/board/g/thread/123');
    expect(asked).toEqual([]);
  });

  it.each([
    ['a thread link, pressed', '/board/b/thread/5', 'pointerdown', [['b', 5]]],
    ['a thread link, Enter on it', '/board/b/thread/5', 'keydown', [['b', 5]]],
    ['a board link', '/board/b', 'pointerdown', []],
    ['a link out of the page', 'https://example.com/board/b/thread/5', 'pointerdown', []],
    ['a thread link, pressed with another button', '/board/b/thread/5', 'pointerdown:2', []],
  ])('%s', (_name, href, event, expected) => {
    install();
    const [type, button] = event.split(':');
    const target = link(href);
    target.dispatchEvent(
      type === 'keydown'
        ? new KeyboardEvent('keydown', { key: 'Enter', bubbles: true })
        : new MouseEvent(type, { button: Number(button ?? 0), bubbles: true }),
    );
    expect(asked).toEqual(expected);
  });

  it('asks once the pointer has rested on a thread link, not when it passes over', () => {
    vi.useFakeTimers();
    install();
    const passed = link('/board/b/thread/1');
    const rested = link('/board/b/thread/2');
    passed.dispatchEvent(new MouseEvent('pointerover', { bubbles: true }));
    vi.advanceTimersByTime(HOVER_PREFETCH_MS / 2);
    document.body.dispatchEvent(new MouseEvent('pointerover', { bubbles: true }));
    rested.dispatchEvent(new MouseEvent('pointerover', { bubbles: true }));
    vi.advanceTimersByTime(HOVER_PREFETCH_MS);
    expect(asked).toEqual([['b', 2]]);
  });

  it.each([
    ['a press', 'pointerdown', 'user'],
    ['Enter', 'keydown', 'user'],
    ['the pointer resting on the link', 'pointerover', 'background'],
  ])('asks on %s (%s) as a %s request', (_name, type, priority) => {
    vi.useFakeTimers();
    install();
    const target = link('/board/b/thread/5');
    target.dispatchEvent(type === 'keydown' ? new KeyboardEvent('keydown', { key: 'Enter', bubbles: true }) : new MouseEvent(type, { button: 0, bubbles: true }));
    vi.advanceTimersByTime(HOVER_PREFETCH_MS);
    expect(priorities).toEqual([priority]);
  });

  it('asks for a route entered as a user request', () => {
    renderRoutes('/board/b/thread/9');
    expect(priorities).toEqual(['user']);
  });
});
