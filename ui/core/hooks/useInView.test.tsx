import { act, render, screen } from '@testing-library/react';
import { useState } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { useInView, type InViewOptions } from './useInView';

class FakeObserver {
  static all: FakeObserver[] = [];
  observed: Element[] = [];
  disconnected = false;
  constructor(
    readonly callback: IntersectionObserverCallback,
    readonly options: IntersectionObserverInit,
  ) {
    FakeObserver.all.push(this);
  }
  observe(el: Element) {
    this.observed.push(el);
  }
  unobserve(el: Element) {
    this.observed = this.observed.filter((o) => o !== el);
  }
  disconnect() {
    this.disconnected = true;
    this.observed = [];
  }
  /** One entry for each element named, as the web view batches them. */
  report(...changes: [Element, boolean][]) {
    const entries = changes.map(([target, isIntersecting]) => ({ target, isIntersecting }) as IntersectionObserverEntry);
    act(() => this.callback(entries, this as unknown as IntersectionObserver));
  }
}

function Probe({ margin }: { margin: string }) {
  const [shown, setShown] = useState(false);
  const { ref, isVisible } = useInView({ rootMargin: margin });
  return (
    <div>
      <button onClick={() => setShown(true)}>attach</button>
      {shown && <div ref={ref} data-testid="target" />}
      <span data-testid="state">{String(isVisible)}</span>
    </div>
  );
}

function Watched({ id, options }: { id: string; options: InViewOptions }) {
  const { ref, isVisible } = useInView(options);
  return (
    <div ref={ref} data-testid={id}>
      {String(isVisible)}
    </div>
  );
}

/** Elements by id, each with its options; render it again with fewer to unmount some. */
function Many({ items }: { items: [string, InViewOptions][] }) {
  return items.map(([id, options]) => <Watched key={id} id={id} options={options} />);
}

const el = (id: string) => screen.getByTestId(id);
const states = (...ids: string[]) => ids.map((id) => el(id).textContent);
const live = () => FakeObserver.all.filter((o) => !o.disconnected);

describe('useInView', () => {
  beforeEach(() => {
    FakeObserver.all = [];
    vi.stubGlobal('IntersectionObserver', FakeObserver);
  });
  afterEach(() => vi.unstubAllGlobals());

  it('observes an element attached after the first render and follows it both ways', () => {
    const { rerender, unmount } = render(<Probe margin="220px" />);
    expect(FakeObserver.all).toHaveLength(0);
    act(() => screen.getByText('attach').click());
    expect(FakeObserver.all).toHaveLength(1);
    const observer = FakeObserver.all[0];
    const target = screen.getByTestId('target');
    expect(observer.observed).toEqual([target]);
    expect(observer.options.rootMargin).toBe('220px');
    expect(screen.getByTestId('state').textContent).toBe('false');
    observer.report([target, true]);
    expect(screen.getByTestId('state').textContent).toBe('true');
    observer.report([target, false]);
    expect(screen.getByTestId('state').textContent).toBe('false');

    rerender(<Probe margin="220px" />);
    expect(FakeObserver.all).toHaveLength(1);
    rerender(<Probe margin="280px" />);
    expect(FakeObserver.all).toHaveLength(2);
    expect(observer.disconnected).toBe(true);
    unmount();
  });

  it('counts the element as visible where the web view has no IntersectionObserver', () => {
    vi.stubGlobal('IntersectionObserver', undefined);
    render(<Probe margin="0px" />);
    expect(screen.getByTestId('state').textContent).toBe('true');
  });

  it('elements with the same options share one observer, and each hears only its own entries', () => {
    const same = { rootMargin: '220px' };
    const { rerender, unmount } = render(<Many items={[['a', same], ['b', { rootMargin: '220px' }], ['c', same]]} />);
    expect(FakeObserver.all).toHaveLength(1);
    const [observer] = FakeObserver.all;
    expect(observer.observed).toEqual([el('a'), el('b'), el('c')]);

    observer.report([el('b'), true]);
    expect(states('a', 'b', 'c')).toEqual(['false', 'true', 'false']);
    observer.report([el('a'), true], [el('b'), false]);
    expect(states('a', 'b', 'c')).toEqual(['true', 'false', 'false']);

    // One leaves: it is no longer observed, and the others keep the observer and their state.
    const b = el('b');
    rerender(<Many items={[['a', same], ['c', same]]} />);
    expect(observer.observed).toEqual([el('a'), el('c')]);
    expect(observer.disconnected).toBe(false);
    observer.report([b, true], [el('c'), true]);
    expect(states('a', 'c')).toEqual(['true', 'true']);

    // The last one gone, the observer goes; a newcomer gets a fresh one.
    rerender(<Many items={[]} />);
    expect(observer.disconnected).toBe(true);
    rerender(<Many items={[['d', same]]} />);
    expect(FakeObserver.all).toHaveLength(2);
    expect(live().map((o) => o.observed)).toEqual([[el('d')]]);
    unmount();
    expect(live()).toEqual([]);
  });

  it.each<[string, InViewOptions, InViewOptions]>([
    ['margins', { rootMargin: '220px' }, { rootMargin: '280px' }],
    ['thresholds', { rootMargin: '220px', threshold: 0 }, { rootMargin: '220px', threshold: [0, 0.5] }],
    ['roots', { root: document.documentElement }, {}],
  ])('different %s get different observers', (_, first, second) => {
    const { unmount } = render(<Many items={[['a', first], ['b', second], ['c', first]]} />);
    expect(FakeObserver.all).toHaveLength(2);
    const [one, two] = FakeObserver.all;
    expect([one.observed, two.observed]).toEqual([[el('a'), el('c')], [el('b')]]);
    expect([one.options.rootMargin, one.options.threshold, one.options.root]).toEqual([first.rootMargin, first.threshold, first.root ?? null]);
    expect([two.options.rootMargin, two.options.threshold, two.options.root]).toEqual([second.rootMargin, second.threshold, second.root ?? null]);
    two.report([el('b'), true]);
    expect(states('a', 'b', 'c')).toEqual(['false', 'true', 'false']);
    unmount();
    expect(live()).toEqual([]);
  });
});
