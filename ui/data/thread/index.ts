// Threads and catalogs as the views read them: the thread and board stores,
// reply maps, comment markup and snippets, catalog search, the media viewer's
// store, and the fetching ahead on hover and focus.

export { catalogKey, loadCatalog, toCatalogThreads, useBoardStore, type BoardState, type BoardViewMode } from './boardStore';
export { catalogOpTexts, catalogSearchMatches, filterCatalog } from './catalogSearch';
export { afterLineEnd, ClosingTags, exifNoteEnd, hasClass, markupToText, readAttributes, stripTags, tableRows, tagHead } from './commentMarkup';
export { currentMediaItem, mediaTypeFromExt, useMediaViewerStore, type MediaItem, type MediaOpenOrigin, type MediaType, type MediaViewerState } from './mediaViewerStore';
export { BOOKMARK_SNIPPET_LENGTH, commentSnippet, HIDDEN_SNIPPET_LENGTH, threadTitle } from './postSnippets';
export { prefetchBoardCatalog, prefetchPostMedia, prefetchThreadData } from './prefetch';
export { startThreadRequest } from './threadStart';
export { buildReplyMaps } from './replyMaps';
export { decodeEntities, firstChars, formatBytes, formatRelativeTime, htmlToText, makeId, randomBase36, truncate } from './textUtils';
export { keepUnchangedPosts, loadThread, useThreadStore, type ThreadState } from './threadStore';
