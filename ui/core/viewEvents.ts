// The two window events by which the keyboard and the sidebar ask the view on
// screen to reload its data or to focus its search box. The detail names the
// kind of view the request is meant for.

export const REFRESH_EVENT = 'driftwell:refresh';
export const SEARCH_EVENT = 'driftwell:search';

export type ViewTarget = 'thread' | 'catalog' | 'foryou' | 'global';

export interface ViewEventDetail {
  target?: ViewTarget;
}

/** Dispatches synchronously: every listener has run when this returns. */
export function dispatchViewEvent(name: typeof REFRESH_EVENT | typeof SEARCH_EVENT, target: ViewTarget): void {
  window.dispatchEvent(new CustomEvent<ViewEventDetail>(name, { detail: { target } }));
}

/** The rule every listening view follows: no target, "global" or its own kind. */
export function isMeantFor(event: Event, kind: Exclude<ViewTarget, 'global'>): boolean {
  const target = (event as CustomEvent<ViewEventDetail | null | undefined>).detail?.target;
  return !target || target === 'global' || target === kind;
}

/** The target for a location path: thread paths, then other board paths, else every view. */
export function refreshTargetForPath(path: string): ViewTarget {
  if (path.includes('/thread/')) return 'thread';
  if (path.includes('/board/')) return 'catalog';
  return 'global';
}
