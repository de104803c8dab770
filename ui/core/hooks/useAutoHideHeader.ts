import { useCallback, useRef, useState } from 'react';

// Hides a view's sticky header while the reader scrolls down and brings it
// back on scrolling up. Distances in CSS pixels, times in milliseconds.

export interface AutoHideHeaderOptions {
  hideAfterDownPx?: number;
  showAfterUpPx?: number;
  minScrollTopToHide?: number;
  forceShowTopPx?: number;
  toggleCooldownMs?: number;
  scrollDeltaEpsilon?: number;
  ignoreLargeDeltaPx?: number;
  directionLockPx?: number;
  minToggleVelocityPxPerMs?: number;
}

interface Tracking {
  lastScrollTop: number;
  lastTick: number;
  downDistance: number;
  upDistance: number;
  direction: 'down' | 'up' | null;
  lastToggleAt: number;
}

const fresh = (now: number, lastToggleAt: number): Tracking => ({
  lastScrollTop: 0,
  lastTick: now,
  downDistance: 0,
  upDistance: 0,
  direction: null,
  lastToggleAt,
});

export function useAutoHideHeader({
  hideAfterDownPx = 72,
  showAfterUpPx = 36,
  minScrollTopToHide = 120,
  forceShowTopPx = 24,
  toggleCooldownMs = 220,
  scrollDeltaEpsilon = 0.5,
  ignoreLargeDeltaPx = 180,
  directionLockPx = 20,
  minToggleVelocityPxPerMs = 0.08,
}: AutoHideHeaderOptions = {}) {
  const [headerVisible, setHeaderVisible] = useState(true);
  const visibleRef = useRef(true);
  const tracking = useRef<Tracking | null>(null);
  if (tracking.current === null) tracking.current = fresh(performance.now(), 0);

  const setVisible = (visible: boolean) => {
    if (visibleRef.current === visible) return;
    visibleRef.current = visible;
    setHeaderVisible(visible);
  };

  const handleScrollTop = useCallback(
    (scrollTop: number) => {
      const t = tracking.current!;
      const now = performance.now();
      const position = Math.max(scrollTop, 0);
      const delta = position - t.lastScrollTop;
      const elapsed = Math.max(now - t.lastTick, 1);
      const speed = Math.abs(delta) / elapsed;
      t.lastScrollTop = position;
      t.lastTick = now;

      if (position <= forceShowTopPx) {
        t.downDistance = 0;
        t.upDistance = 0;
        t.direction = null;
        if (!visibleRef.current) {
          t.lastToggleAt = now;
          setVisible(true);
        }
        return;
      }
      if (Math.abs(delta) < scrollDeltaEpsilon) return;
      if (Math.abs(delta) >= ignoreLargeDeltaPx) {
        t.downDistance = 0;
        t.upDistance = 0;
        t.direction = null;
        return;
      }
      if (now - t.lastToggleAt < toggleCooldownMs) {
        t.downDistance = 0;
        t.upDistance = 0;
        return;
      }
      if (delta > 0) {
        t.downDistance += delta;
        t.upDistance = 0;
        if (t.downDistance >= directionLockPx) t.direction = 'down';
        if (
          visibleRef.current &&
          position > minScrollTopToHide &&
          t.direction === 'down' &&
          t.downDistance >= hideAfterDownPx &&
          speed >= minToggleVelocityPxPerMs
        ) {
          t.lastToggleAt = now;
          t.downDistance = 0;
          t.direction = null;
          setVisible(false);
        }
        return;
      }
      t.upDistance += -delta;
      t.downDistance = 0;
      if (t.upDistance >= directionLockPx) t.direction = 'up';
      if (!visibleRef.current && t.direction === 'up' && t.upDistance >= showAfterUpPx && speed >= minToggleVelocityPxPerMs) {
        t.lastToggleAt = now;
        t.upDistance = 0;
        t.direction = null;
        setVisible(true);
      }
    },
    [
      hideAfterDownPx,
      showAfterUpPx,
      minScrollTopToHide,
      forceShowTopPx,
      toggleCooldownMs,
      scrollDeltaEpsilon,
      ignoreLargeDeltaPx,
      directionLockPx,
      minToggleVelocityPxPerMs,
    ],
  );

  const resetHeader = useCallback(() => {
    const now = performance.now();
    tracking.current = fresh(now, now);
    visibleRef.current = true;
    setHeaderVisible(true);
  }, []);

  return { headerVisible, handleScrollTop, resetHeader };
}
