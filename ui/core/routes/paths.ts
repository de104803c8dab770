// The page's addresses of a board and of a thread. A board id comes from the
// outside (a board list, a pasted link, an import): it always travels as one
// encoded path segment, so no id can reach another route or carry a query.

/**
 * One path segment. URL parsing removes "." and ".." segments, also when
 * their dots are encoded once, so those two are encoded twice: the route
 * stays a board route and the id simply names no board.
 */
function segment(value: string): string {
  const encoded = encodeURIComponent(value);
  return encoded === '.' || encoded === '..' ? encoded.replace(/\./g, '%252E') : encoded;
}

export function boardPath(boardId: string): string {
  return `/board/${segment(boardId)}`;
}

export function threadPath(boardId: string, threadNo: number | string): string {
  return `${boardPath(boardId)}/thread/${segment(String(threadNo))}`;
}
