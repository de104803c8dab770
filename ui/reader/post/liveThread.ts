// The thread as it stands after the latest refresh, for the reply trees the
// thread page's cards open. The page's rows skip re-rendering when their own
// post did not change, so a card's `replyMap` and `posts` may be those of an
// earlier refresh; an open tree reads them here instead, and only open trees
// re-render when the thread changes.
import { createContext } from 'react';
import type { Post } from '../../data/api';

export interface LiveThread {
  replyMap: ReadonlyMap<number, readonly number[]>;
  posts: readonly Post[];
}

export const LiveThreadContext = createContext<LiveThread | null>(null);
