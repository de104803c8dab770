import { Suspense, createElement, lazy } from 'react';
import { Outlet, useRoutes, type RouteObject } from 'react-router';
import { AppShell } from '../frame/AppShell';
import { RouteErrorBoundary } from '../frame/RouteErrorBoundary';
import { NotFoundView } from '../frame/NotFoundView';
import { BoardIndexView, BoardLayout, HomeView, loadCatalogBenchPages, loadHomeBenchPages } from '../../browse';
import { loadBenchPages } from '../../reader';
import { lazyView, withViewFallback } from './lazyView';
import { installThreadEntry, useThreadRouteEntry } from './threadEntry';
import type { ViewChunkName } from './viewChunks';

const lazyRoute = (path: string, name: ViewChunkName): RouteObject => ({
  path,
  element: withViewFallback(createElement(lazyView(name))),
});

// Demo builds only: the benchmarks' idle page and baselines.
const BenchPages = __DW_TEST_HOOKS__ ? lazy(async () => ({ default: (await loadBenchPages()).BenchPages })) : null;
const CatalogBenchPages = __DW_TEST_HOOKS__
  ? lazy(async () => ({ default: (await loadCatalogBenchPages()).CatalogBenchPages }))
  : null;
const HomeBenchPages = __DW_TEST_HOOKS__ ? lazy(async () => ({ default: (await loadHomeBenchPages()).HomeBenchPages })) : null;
const benchRoutes: RouteObject[] =
  BenchPages && CatalogBenchPages && HomeBenchPages
    ? [
        {
          path: '__bench/*',
          element: (
            <Suspense fallback={null}>
              <BenchPages />
            </Suspense>
          ),
        },
        {
          path: '__bench/plain-catalog/:boardId/:mode?',
          element: (
            <Suspense fallback={null}>
              <CatalogBenchPages />
            </Suspense>
          ),
        },
        {
          path: '__bench/plain-home',
          element: (
            <Suspense fallback={null}>
              <HomeBenchPages />
            </Suspense>
          ),
        },
      ]
    : [];

/**
 * The route table. Every page renders inside the frame: a pathless route
 * between the frame and the pages catches what a page throws and shows the
 * error view in the frame's main area; a path no page has shows the
 * not-found view there. Only a failure of the frame itself replaces it.
 */
export const pageRoutes: RouteObject[] = [
  {
    path: '/',
    element: (
      <RouteErrorBoundary standalone>
        <AppShell />
      </RouteErrorBoundary>
    ),
    children: [
      {
        element: (
          <RouteErrorBoundary>
            <Outlet />
          </RouteErrorBoundary>
        ),
        children: [
          { index: true, element: <HomeView /> },
          lazyRoute('foryou', 'ForYouView'),
          {
            path: 'board/:boardId',
            element: <BoardLayout />,
            children: [{ index: true, element: <BoardIndexView /> }, lazyRoute('thread/:threadNo', 'ThreadView')],
          },
          lazyRoute('video', 'VideoFeedView'),
          lazyRoute('bookmarks', 'BookmarksView'),
          lazyRoute('history', 'HistoryView'),
          lazyRoute('downloads', 'DownloadsView'),
          lazyRoute('watchlist', 'WatchlistView'),
          lazyRoute('stats', 'StatsView'),
          lazyRoute('archives', 'ArchivesView'),
          lazyRoute('collections', 'CollectionsView'),
          lazyRoute('hidden', 'HiddenPostsView'),
          lazyRoute('filter-watcher', 'FilterWatcherView'),
          lazyRoute('blocked', 'BlockedUsersView'),
          lazyRoute('settings', 'SettingsView'),
          ...benchRoutes,
          { path: '*', element: <NotFoundView /> },
        ],
      },
    ],
  },
];

/** The pages at the current location, under a router. */
export function PageRoutes() {
  useThreadRouteEntry(pageRoutes);
  return useRoutes(pageRoutes);
}

/** Starts a thread's request when a link to it is pressed or rested on; once, at start-up. */
export function installPageLinkEntry(): () => void {
  return installThreadEntry(pageRoutes);
}
