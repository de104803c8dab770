import { useContext, useMemo, useState } from 'react';
import type { Post } from '../../data/api';
import type { QuotePreview } from '../comment/quotePreview';
import type { MediaItem } from '../../data/thread';
import { LiveThreadContext } from './liveThread';
import { PostCard } from './PostCard';
import { TONES } from '../../core/theme/textTones';

export interface ReplyTreeProps {
  postId: number;
  posts: ReadonlyMap<number, Post>;
  replyMap: ReadonlyMap<number, readonly number[]>;
  boardId: string;
  allMedia?: readonly MediaItem[];
  blurNsfw?: boolean;
  depth?: number;
  maxDepth?: number;
  onQuoteLinkClick?: (postNo: number) => void;
  resolveQuotePreview?: (postNo: number) => QuotePreview | null | undefined;
  onBacklinkJump?: (postNo: number) => void;
}

const DEPTH_COLORS = ['var(--accent)', '#34C759', '#FF9500', '#AF52DE', '#FF2D55', '#5AC8FA'];
/** Cards a level draws at first; the rest wait behind "Show <n> more", a page at a time. */
export const REPLY_TREE_PAGE = 20;

export function depthColor(depth: number): string {
  return DEPTH_COLORS[((depth % 6) + 6) % 6];
}
export const lineOpacity = (depth: number) => Math.max(0.2, 1 - 0.15 * depth);
export const dotOpacity = (depth: number) => Math.max(0.3, 1 - 0.15 * depth);

function Dot({ color, opacity = 1 }: { color: string; opacity?: number }) {
  return <span className="inline-block h-1.5 w-1.5 shrink-0 rounded-full" style={{ backgroundColor: color, opacity }} />;
}

/**
 * The posts quoting a post, each as a card with its own replies nested under
 * it, to a depth limit (which also ends quote cycles). Deep levels start
 * collapsed, and a wide level draws its first cards and offers the rest.
 */
export function ReplyTree(props: ReplyTreeProps) {
  const { postId, posts, replyMap, depth = 0, maxDepth = 12 } = props;
  const [collapsed, setCollapsed] = useState(depth > 3);
  const [shown, setShown] = useState(REPLY_TREE_PAGE);
  const replies = replyMap.get(postId) ?? [];
  if (replies.length === 0 || depth >= maxDepth) return null;
  const color = depthColor(depth);

  if (collapsed) {
    return (
      <button type="button" className="ml-4 flex items-center gap-1.5 text-xs" style={{ color }} onClick={() => setCollapsed(false)} data-reply-depth={depth}>
        <Dot color={color} />[{replies.length} {replies.length === 1 ? 'reply' : 'replies'} hidden]
      </button>
    );
  }

  const visible = replies.slice(0, shown);
  const rest = replies.length - visible.length;
  return (
    <div className="relative ml-3 mt-2 flex flex-col gap-2 pl-3" data-reply-depth={depth}>
      <span aria-hidden="true" className="absolute inset-y-0 left-0 w-0.5" style={{ backgroundColor: color, opacity: lineOpacity(depth) }} />
      {depth > 2 ? (
        <button type="button" className={`flex items-center gap-1.5 self-start text-xs ${TONES.muted.text}`} onClick={() => setCollapsed(true)}>
          <Dot color={color} />
          [collapse]
        </button>
      ) : null}
      {visible.map((no, i) => {
        const post = posts.get(no);
        if (!post) return null;
        const own = replyMap.get(no) ?? [];
        return (
          <div key={`${no}-${i}`} className="relative">
            <span className="absolute -left-[15px] top-3">
              <Dot color={color} opacity={dotOpacity(depth)} />
            </span>
            <PostCard
              post={post}
              boardId={props.boardId}
              replyCount={own.length}
              firstBacklinkPostNo={own[0]}
              allMedia={props.allMedia}
              blurNsfw={props.blurNsfw}
              onQuoteLinkClick={props.onQuoteLinkClick}
              resolveQuotePreview={props.resolveQuotePreview}
              onBacklinkJump={props.onBacklinkJump}
            />
            <ReplyTree {...props} postId={no} depth={depth + 1} maxDepth={maxDepth} />
          </div>
        );
      })}
      {rest > 0 ? (
        <button
          type="button"
          className="flex items-center gap-1.5 self-start rounded px-2 py-0.5 text-xs hover:bg-zinc-200 dark:hover:bg-zinc-800"
          style={{ color }}
          onClick={() => setShown((n) => n + REPLY_TREE_PAGE)}
        >
          <Dot color={color} />
          Show {rest} more
        </button>
      ) : null}
    </div>
  );
}

export interface CardReplyTreeProps extends Omit<ReplyTreeProps, 'posts' | 'depth'> {
  posts: readonly Post[];
}

/**
 * A card's open tree: the thread as it stands (from the thread page's live
 * thread when there is one, else the card's own inputs), its posts indexed by
 * number once per change.
 */
export function CardReplyTree({ replyMap, posts, ...rest }: CardReplyTreeProps) {
  const live = useContext(LiveThreadContext);
  const threadPosts = live?.posts ?? posts;
  const byNo = useMemo(() => new Map(threadPosts.map((p) => [p.no, p])), [threadPosts]);
  return <ReplyTree {...rest} replyMap={live?.replyMap ?? replyMap} posts={byNo} />;
}
