import type { Post } from './imageboardTypes';

const present = (v: unknown) => v !== undefined && v !== null && v !== '';

/** Whether a post carries a file: `tim` and `ext` present and the file not deleted. */
export function postHasFile(post: Post | undefined | null): post is Post & { tim: number; ext: string } {
  if (!post) return false;
  return present(post.tim) && present(post.ext) && Number(post.filedeleted) !== 1;
}
