import { useScrollerHeader } from '../../core/hooks/useScrollerHeader';

const autoHide = {
  hideAfterDownPx: 124,
  showAfterUpPx: 76,
  minScrollTopToHide: 168,
  forceShowTopPx: 36,
  toggleCooldownMs: 340,
  scrollDeltaEpsilon: 1.2,
  ignoreLargeDeltaPx: 140,
};

/** The header's auto-hide over the scrolling pane, and its measured height. */
export function useCatalogHeader(scroller: HTMLElement | null, boardId: string) {
  return useScrollerHeader(scroller, boardId, autoHide);
}
