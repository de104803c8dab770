// What the page keeps for the run: the run-long cache and the thread and
// catalog caches on it, relayed images, preloading and board previews.

export { BOARD_PREVIEW_ENTRIES, boardPreviewCache, boardPreviewKey, loadBoardPreview, type BoardPreviewImage } from './boardPreview';
export { catalogCache, catalogKey, catalogRefKey, loadCatalog, loadCatalogOf, toCatalogThreads } from './catalogCache';
export { decodeImage, forgetPreloaded, isDecoded, isPreloaded, noteDecoded, notePreloaded, prefetchDecodedImage, prefetchImage, preloadImage } from './imagePreload';
export { withRetryParam } from './imageRetry';
export { createProxiedImageCache, isRelayUrl, loadProxiedImage, MAX_CACHED_BYTES, MAX_CACHED_IMAGES, proxiedImageCache, resolveProxiedImage, type ImageLease, type ProxiedImageCache, type ProxiedImageCacheOptions } from './proxiedImageCache';
export { createRunLongCache } from './runLongCache';
export { keepUnchangedPosts, loadThread, loadThreadOf, THREAD_CACHE_ENTRIES, THREAD_FRESH_MS, threadCache, threadKey, threadRefKey } from './threadCache';
export { useProxiedImage } from './useProxiedImage';
