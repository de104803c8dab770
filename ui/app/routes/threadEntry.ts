// Starts a thread's request as early as the user's intent shows: when a
// thread link is pressed (pointer down, or Enter on it), when the pointer
// rests on one, and when the router enters a thread route, before the page
// renders. The thread page's own load then joins the request under way.
import { matchRoutes, type DataRouter } from 'react-router';
import { prefetchThreadData } from '../../data/prefetch';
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
export function threadOfHref(router: DataRouter, href: string): { boardId: string; threadNo: number } | null {
  let url: URL;
  try {
    url = new URL(href, window.location.href);
  } catch {
    return null;
  }
  if (url.origin !== window.location.origin) return null;
  return threadOfMatches(matchRoutes(router.routes, url.pathname));
}

/** Asks for a thread ahead, once the settings that choose the request have loaded. */
function startThread(thread: { boardId: string; threadNo: number } | null): void {
  if (thread && useSettingsStore.getState().hasHydrated) prefetchThreadData(thread.boardId, thread.threadNo);
}

function linkOf(target: EventTarget | null): HTMLAnchorElement | null {
  const el = target instanceof Element ? target : target instanceof Node ? target.parentElement : null;
  return el?.closest<HTMLAnchorElement>('a[href]') ?? null;
}

/** Installs the three triggers; returns what removes them. */
export function installThreadEntry(router: DataRouter, root: Document = document): () => void {
  const fromLink = (link: HTMLAnchorElement | null) => {
    const href = link?.getAttribute('href');
    if (href) startThread(threadOfHref(router, href));
  };

  let location = router.state.location;
  const unsubscribe = router.subscribe((state) => {
    if (state.location === location) return;
    location = state.location;
    startThread(threadOfMatches(state.matches));
  });
  // A thread route opened before the settings had loaded.
  void useSettingsStore.hydration.settled.then(() => startThread(threadOfMatches(router.state.matches)));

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
    resting = link ? { link, timer: setTimeout(() => fromLink(link), HOVER_PREFETCH_MS) } : null;
  };
  const options = { capture: true, passive: true };
  root.addEventListener('pointerdown', onPointerDown, options);
  root.addEventListener('keydown', onKeyDown, options);
  root.addEventListener('pointerover', onPointerOver, options);
  return () => {
    unsubscribe();
    if (resting) clearTimeout(resting.timer);
    root.removeEventListener('pointerdown', onPointerDown, options);
    root.removeEventListener('keydown', onKeyDown, options);
    root.removeEventListener('pointerover', onPointerOver, options);
  };
}
