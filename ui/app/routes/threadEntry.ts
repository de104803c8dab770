// Starts a thread's request as early as the user's intent shows: when a
// thread link is pressed (pointer down, or Enter on it), when the pointer
// rests on one, and when the routes render a new location that is a thread,
// before the thread page (or its chunk) does. The thread page's own load then
// joins the request under way.
import { useRef } from 'react';
import { matchRoutes, useLocation, type RouteObject } from 'react-router';
import { prefetchThreadData } from '../../data/thread';
import type { RequestPriority } from '../../data/api';
import { useSettingsStore } from '../../core/settings/settingsStore';
import { parseThreadNo } from '../../reader';

/** How long the pointer rests on a thread link before its thread is asked for. */
export const HOVER_PREFETCH_MS = 80;

const THREAD_ROUTE = 'thread/:threadNo';

type Matches = ReadonlyArray<{ route: { path?: string }; params: Record<string, string | undefined> }>;

/** The board and thread a route's matches name, read as the thread page reads them. */
function threadOfMatches(matches: Matches | null | undefined): { boardId: string; threadNo: number } | null {
  const match = matches?.find((m) => m.route.path === THREAD_ROUTE);
  const boardId = match?.params.boardId ?? '';
  const threadNo = parseThreadNo(match?.params.threadNo);
  return match && boardId && threadNo !== null ? { boardId, threadNo } : null;
}

/** The thread a link's address opens in this page, or null. */
export function threadOfHref(routes: RouteObject[], href: string): { boardId: string; threadNo: number } | null {
  let url: URL;
  try {
    url = new URL(href, window.location.href);
  } catch {
    return null;
  }
  if (url.origin !== window.location.origin) return null;
  return threadOfPath(routes, url.pathname);
}

function threadOfPath(routes: RouteObject[], pathname: string): { boardId: string; threadNo: number } | null {
  return threadOfMatches(matchRoutes(routes, pathname));
}

/**
 * Asks for a thread ahead, once the settings that choose the request have
 * loaded: for the user when a link is pressed or a route entered, in the
 * background when the pointer only rests on a link.
 */
function startThread(thread: { boardId: string; threadNo: number } | null, priority: RequestPriority = 'user'): void {
  if (thread && useSettingsStore.getState().hasHydrated) prefetchThreadData(thread.boardId, thread.threadNo, priority);
}

function linkOf(target: EventTarget | null): HTMLAnchorElement | null {
  const el = target instanceof Element ? target : target instanceof Node ? target.parentElement : null;
  return el?.closest<HTMLAnchorElement>('a[href]') ?? null;
}

/**
 * Called by the component that renders the routes: asks for the thread of a
 * location the first time it renders it, in the same render as the routes,
 * so the request does not wait for the thread page's chunk or commit.
 * Asking again for one thread joins the request under way.
 */
export function useThreadRouteEntry(routes: RouteObject[]): void {
  const { pathname } = useLocation();
  const seen = useRef<string | null>(null);
  if (seen.current !== pathname) {
    seen.current = pathname;
    startThread(threadOfPath(routes, pathname));
  }
}

/** Installs the link triggers; returns what removes them. */
export function installThreadEntry(routes: RouteObject[], root: Document = document): () => void {
  const fromLink = (link: HTMLAnchorElement | null, priority: RequestPriority = 'user') => {
    const href = link?.getAttribute('href');
    if (href) startThread(threadOfHref(routes, href), priority);
  };

  // A thread route opened before the settings had loaded.
  let removed = false;
  void useSettingsStore.hydration.settled.then(() => {
    if (!removed) startThread(threadOfPath(routes, window.location.pathname));
  });

  const onPointerDown = (e: PointerEvent) => {
    if (e.button === 0) fromLink(linkOf(e.target));
  };
  const onKeyDown = (e: KeyboardEvent) => {
    if (e.key === 'Enter') fromLink(linkOf(e.target));
  };
  let resting: { link: HTMLAnchorElement; timer: ReturnType<typeof setTimeout> } | null = null;
  const onPointerOver = (e: PointerEvent) => {
    const link = linkOf(e.target);
    if (link === resting?.link) return;
    if (resting) clearTimeout(resting.timer);
    resting = link ? { link, timer: setTimeout(() => fromLink(link, 'background'), HOVER_PREFETCH_MS) } : null;
  };
  const options = { capture: true, passive: true };
  root.addEventListener('pointerdown', onPointerDown, options);
  root.addEventListener('keydown', onKeyDown, options);
  root.addEventListener('pointerover', onPointerOver, options);
  return () => {
    removed = true;
    if (resting) clearTimeout(resting.timer);
    root.removeEventListener('pointerdown', onPointerDown, options);
    root.removeEventListener('keydown', onKeyDown, options);
    root.removeEventListener('pointerover', onPointerOver, options);
  };
}
