/** The thread route of a board and thread; the board id is outside data, so it is encoded. */
export function threadPath(boardId: string, threadNo: number): string {
  return `/board/${encodeURIComponent(boardId)}/thread/${encodeURIComponent(String(threadNo))}`;
}

/** Whole seconds of a time in milliseconds, for `formatRelativeTime`. */
export const seconds = (ms: number) => Math.floor(ms / 1000);
