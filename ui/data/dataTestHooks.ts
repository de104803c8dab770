// The demo build's hook for end-to-end tests of the data path: the page's own
// request functions, which go through the native HTTP service to the fixture.
import { buildConfig } from '../shell/buildConfig';
import { fetchBoardList, fetchCatalogThreads, fetchThreadPosts } from './imageboardApi';
import { imageboardSources } from './imageboardSources';

export interface DriftwellDataTestHook {
  sources: string[];
  fetchBoardList: typeof fetchBoardList;
  fetchCatalogThreads: typeof fetchCatalogThreads;
  fetchThreadPosts: typeof fetchThreadPosts;
}

if (buildConfig.profile === 'demo' && typeof window !== 'undefined') {
  const hook: DriftwellDataTestHook = {
    sources: imageboardSources.map((s) => s.id),
    fetchBoardList,
    fetchCatalogThreads,
    fetchThreadPosts,
  };
  (window as Window & { __DW_TEST_DATA__?: DriftwellDataTestHook }).__DW_TEST_DATA__ = hook;
}
