import { createElement } from 'react';
import { createBrowserRouter, type RouteObject } from 'react-router';
import { AppShell } from '../frame/AppShell';
import { RouteErrorView } from '../frame/RouteErrorView';
import { NotFoundView } from '../frame/NotFoundView';
import { BoardIndexView, BoardLayout, HomeView, loadCatalogBenchPages } from '../../browse';
import { loadBenchPages } from '../../reader';
import { lazyView, withViewFallback } from './lazyView';
import type { ViewChunkName } from './viewChunks';

const lazyRoute = (path: string, name: ViewChunkName): RouteObject => ({
  path,
  element: withViewFallback(createElement(lazyView(name))),
});

/**
 * The route table. Every page renders inside the frame: a pathless route
 * between the frame and the pages catches what a page throws and shows the
 * error view in the frame's main area; a path no page has shows the
 * not-found view there. Only a failure of the frame itself replaces it.
 */
export const pageRoutes: RouteObject[] = [
  {
    path: '/',
    element: <AppShell />,
    errorElement: <RouteErrorView standalone />,
    children: [
      {
        errorElement: <RouteErrorView />,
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
          // Demo builds only: the benchmarks' idle page and baselines.
          ...(__DW_TEST_HOOKS__
            ? [
                { path: '__bench/*', lazy: async () => ({ Component: (await loadBenchPages()).BenchPages }) },
                { path: '__bench/plain-catalog/:boardId/:mode?', lazy: async () => ({ Component: (await loadCatalogBenchPages()).CatalogBenchPages }) },
              ]
            : []),
          { path: '*', element: <NotFoundView /> },
        ],
      },
    ],
  },
];

export function createPageRouter() {
  return createBrowserRouter(pageRoutes);
}
