// The boards' API: addresses, sources, the records the boards answer with and
// their media addresses, and the requests that fetch them.

export { apiConfig } from './apiConfig';
export { proxyMode, threadNumberText, type ProxyMode } from './apiUrls';
export { boardCategories, nsfwBoards, videoBoards, type BoardCategory } from './boardCategories';
export { catalogPosts } from './catalogEntries';
export { errorMessage } from './errorMessage';
export { BACKGROUND_HEADER, catalogEntries, fetchBoardList, fetchCatalogPages, fetchCatalogThreads, fetchThreadPosts, fetchCatalogOf, fetchCatalogPagesOf, fetchThreadOf } from './imageboardApi';
export { FAILURE_HEADER } from './requestFailure';
export { DEFAULT_SOURCE_ID, findSource, imageboardSources, type ImageboardSource } from './imageboardSources';
export { type Board, type CatalogThread, type Post } from './imageboardTypes';
export { mediaReferrerPolicy } from './mediaReferrer';
export { mediaTypeFromExt, type MediaType } from './mediaType';
export { postHasFile } from './postFile';
export { catalogRef, threadRef, type CatalogRef, type RequestPriority, type ThreadRef } from './threadRef';
