import { act, render, screen } from '@testing-library/react';
import { useState } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { useInView } from './useInView';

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
  disconnect() {
    this.disconnected = true;
  }
  report(isIntersecting: boolean) {
    act(() => this.callback([{ isIntersecting } as IntersectionObserverEntry], this as unknown as IntersectionObserver));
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

describe('useInView', () => {
  beforeEach(() => {
    FakeObserver.all = [];
    vi.stubGlobal('IntersectionObserver', FakeObserver);
  });
  afterEach(() => vi.unstubAllGlobals());

  it('observes an element attached after the first render and follows it both ways', () => {
    const { rerender } = render(<Probe margin="220px" />);
    expect(FakeObserver.all).toHaveLength(0);
    act(() => screen.getByText('attach').click());
    expect(FakeObserver.all).toHaveLength(1);
    const observer = FakeObserver.all[0];
    expect(observer.observed).toEqual([screen.getByTestId('target')]);
    expect(observer.options.rootMargin).toBe('220px');
    expect(screen.getByTestId('state').textContent).toBe('false');
    observer.report(true);
    expect(screen.getByTestId('state').textContent).toBe('true');
    observer.report(false);
    expect(screen.getByTestId('state').textContent).toBe('false');

    rerender(<Probe margin="220px" />);
    expect(FakeObserver.all).toHaveLength(1);
    rerender(<Probe margin="280px" />);
    expect(FakeObserver.all).toHaveLength(2);
    expect(observer.disconnected).toBe(true);
  });

  it('counts the element as visible where the web view has no IntersectionObserver', () => {
    vi.stubGlobal('IntersectionObserver', undefined);
    render(<Probe margin="0px" />);
    expect(screen.getByTestId('state').textContent).toBe('true');
  });
});
