import { memo, useMemo, useState, type MouseEvent as ReactMouseEvent, type ReactNode } from 'react';
import { useShallow } from 'zustand/react/shallow';
import { bookmarkFor, useBookmarksStore } from '../../data/library';
import type { FilterRule } from '../../data/filters';
import type { Post } from '../../data/api';
import { postHasFile } from '../../data/api';
import { formatBytes, formatRelativeTime, htmlToText, useMediaViewerStore, type MediaItem } from '../../data/thread';
import { useSettingsStore } from '../../core/settings/settingsStore';
import { FlagIcon } from '../FlagIcon';
import { CommentContent } from '../comment/CommentContent';
import type { QuotePreview } from '../comment/quotePreview';
import { buildPostFlags, getKind, getKindColor, isBoldGet } from '../postLinks';
import { detectScriptLanguage, hasKana, languageDisplayName, resolveTargetLanguage } from '../translation/translationService';
import { PostMedia } from './PostMedia';
import {
  countLabel,
  decodeSubject,
  idChipColors,
  mediaCaption,
  nameTone,
  posterId,
  reasonChips,
  textField,
  viewerOpening,
  type NameTone,
} from './postCardModel';
import { openPostMenu } from './postMenu';
import { CardReplyTree } from './ReplyTree';
import { usePostTranslation } from './usePostTranslation';
import { TONES, tone } from '../../core/theme/textTones';

export interface PostCardProps {
  post: Post;
  boardId: string;
  replyCount?: number;
  isOp?: boolean;
  allMedia?: readonly MediaItem[];
  mediaIndex?: number;
  /** The media list read when the viewer opens (see PostMedia); takes the place of `allMedia`. */
  getAllMedia?: () => readonly MediaItem[];
  highlighted?: boolean;
  filterReasons?: readonly FilterRule[];
  isNewSinceLastVisit?: boolean;
  highlightedId?: string;
  blurNsfw?: boolean;
  onQuoteLinkClick?: (postNo: number) => void;
  onBoardLinkClick?: (board: string, threadId?: string, postId?: string) => void;
  onIdClick?: (id: string) => void;
  resolveQuotePreview?: (postNo: number) => QuotePreview | null | undefined;
  firstBacklinkPostNo?: number;
  onBacklinkJump?: (postNo: number) => void;
  replyMap?: ReadonlyMap<number, readonly number[]>;
  posts?: readonly Post[];
}

const NAME_CLASS: Record<NameTone, string> = {
  admin: TONES.danger.text,
  mod: TONES.nameMod.text,
  anonymous: TONES.muted.text,
  named: TONES.nameNamed.text,
};

/** The card's own small controls keep their clicks to themselves. */
const own = (action: () => void) => (e: ReactMouseEvent) => {
  e.stopPropagation();
  action();
};

function Icon({ d, className, title }: { d: string; className?: string; title?: string }) {
  return (
    <svg viewBox="0 0 24 24" width="14" height="14" fill="none" stroke="currentColor" strokeWidth="2" className={className} role={title ? 'img' : undefined} aria-label={title} aria-hidden={title ? undefined : true}>
      {title ? <title>{title}</title> : null}
      <path d={d} />
    </svg>
  );
}

const ICONS = {
  pin: 'M12 17v5M9 10.8V4h6v6.8l3 3.2H6z',
  lock: 'M6 11h12v10H6zM8 11V7a4 4 0 0 1 8 0v4',
  archive: 'M3 4h18v4H3zM5 8v12h14V8M10 12h4',
  jumpToReply: 'M5 4v7a4 4 0 0 0 4 4h10M15 11l4 4-4 4',
  chevronDown: 'M7 10l5 5 5-5',
  chevronUp: 'M7 14l5-5 5 5',
  bookmark: 'M6 3h12v18l-6-4-6 4z',
  bubble: 'M21 12a8 8 0 0 1-12 7l-5 1 1-4a8 8 0 1 1 16-4z',
  picture: 'M3 5h18v14H3zM3 16l5-5 4 4 3-3 6 6',
  download: 'M12 3v12M7 10l5 5 5-5M5 21h14',
  globe: 'M12 3a9 9 0 1 0 0 18a9 9 0 1 0 0-18M3 12h18M12 3c3 3 3 15 0 18M12 3c-3 3-3 15 0 18',
};

/** One post as a card: header, reason chips, thumbnail and comment, counts, and its reply tree on demand. */
export const PostCard = memo(function PostCard(props: PostCardProps) {
  const { post, boardId, replyCount = 0, isOp = false, allMedia, mediaIndex, highlightedId, blurNsfw = false } = props;
  const settings = useSettingsStore(
    useShallow((s) => ({
      textOnlyMode: s.textOnlyMode,
      showLinkPreviews: s.showLinkPreviews,
      autoTranslatePosts: s.autoTranslatePosts,
      translationTargetLanguage: s.translationTargetLanguage,
      selectedSource: s.selectedSource,
      highlightGets: s.highlightGets,
      thumbnailOnRight: s.thumbnailOnRight,
    })),
  );
  const bookmarked = useBookmarksStore((s) => s.bookmarkIds.has(`${boardId}/${post.no}`));
  const [repliesShown, setRepliesShown] = useState(false);

  const com = textField(post.com);
  const commentText = useMemo(() => htmlToText(com), [com]);
  const targetLanguage = useMemo(() => resolveTargetLanguage(settings.translationTargetLanguage), [settings.translationTargetLanguage]);
  const detectedLanguage = useMemo(() => detectScriptLanguage(commentText), [commentText]);
  const japaneseOn2chan = settings.selectedSource === '2chan' && hasKana(commentText);
  const translation = usePostTranslation({
    postNo: post.no,
    text: commentText,
    targetLanguage,
    detectedLanguage,
    japaneseOn2chan,
    autoTranslate: settings.autoTranslatePosts,
    sourceId: settings.selectedSource,
  });

  const media = postHasFile(post);
  const id = posterId(post);
  const ringed = props.highlighted || (highlightedId !== undefined && id !== undefined && highlightedId === id);
  const getKindOfPost = settings.highlightGets ? getKind(post.no) : 'none';
  const numberColor = getKindColor(getKindOfPost);
  const name = textField(post.name) ?? 'Anonymous';
  const capcode = textField(post.capcode);
  const trip = textField(post.trip);
  const subject = isOp ? textField(post.sub) : undefined;
  const flags = buildPostFlags(post);
  const chips = reasonChips(props.filterReasons);
  const treeAvailable = Boolean(props.replyMap && props.posts);

  const openFromButton = () => {
    if (!media) return;
    const opening = props.getAllMedia ? viewerOpening(post, boardId, props.getAllMedia(), undefined) : viewerOpening(post, boardId, allMedia, mediaIndex);
    if (opening) useMediaViewerStore.getState().openMedia(opening.items, opening.index, null);
  };

  const header: ReactNode[] = [];
  if (subject) header.push(<span key="sub" className={`font-semibold ${TONES.accent.text}`}>{decodeSubject(subject)}</span>);
  if (isOp) header.push(<span key="op" className={`rounded px-1 text-[10px] font-bold ${tone('opBadge')}`}>OP</span>);
  if (props.isNewSinceLastVisit) header.push(<span key="new" className={`rounded-full px-1.5 text-[10px] font-semibold ${tone('newBadge')}`}>NEW</span>);
  header.push(<span key="name" className={`font-semibold ${NAME_CLASS[nameTone(name, capcode)]}`}>{name}</span>);
  if (trip) header.push(<span key="trip" className={`font-mono ${TONES.muted.text}`}>{trip}</span>);
  if (id) {
    const colors = idChipColors(id);
    header.push(
      <button
        key="id"
        type="button"
        data-poster-id=""
        title="Click to highlight all posts by this ID"
        className={`rounded px-1 font-mono ${highlightedId === id ? 'ring-1 ring-current' : ''}`}
        style={colors ?? undefined}
        onClick={own(() => props.onIdClick?.(id))}
      >
        ID:{id}
      </button>,
    );
  }
  flags.forEach((flag) => header.push(<FlagIcon key={`flag-${flag.kind}`} emoji={flag.emoji} imageUrl={flag.imageUrl} title={flag.name || flag.code} code={flag.code} />));
  if (capcode) header.push(<span key="cap" className={`text-[11px] ${TONES.danger.text}`}>{capcode}</span>);
  header.push(
    <span key="time" className={TONES.muted.text}>
      {typeof post.time === 'number' && post.time !== 0 ? formatRelativeTime(post.time) : (textField(post.now) ?? '')}
    </span>,
  );
  header.push(
    <span
      key="no"
      data-post-number=""
      className={`font-mono ${numberColor ? '' : TONES.muted.text} ${isBoldGet(getKindOfPost) ? 'font-bold' : ''}`}
      style={numberColor ? { color: numberColor } : undefined}
    >
      No.{post.no}
    </span>,
  );
  if (post.sticky === 1) header.push(<Icon key="sticky" d={ICONS.pin} className={TONES.iconSticky.text} title="Sticky" />);
  if (post.closed === 1) header.push(<Icon key="closed" d={ICONS.lock} className={TONES.iconClosed.text} title="Closed" />);
  if (post.archived === 1) header.push(<Icon key="archived" d={ICONS.archive} className={TONES.iconArchived.text} title="Archived" />);
  // The replies: their count, which opens the reply tree where there is one, and beside it a
  // plain arrow that jumps to the first of them; the two wrap together.
  const replyControls: ReactNode[] = [];
  if (replyCount > 0) {
    const count = countLabel(replyCount, 'reply', 'replies');
    if (treeAvailable) {
      const label = `${repliesShown ? 'Hide' : 'Show'} ${count}`;
      replyControls.push(
        <button
          key="tree"
          type="button"
          data-reply-tree=""
          aria-expanded={repliesShown}
          title={label}
          aria-label={label}
          className={`inline-flex items-center gap-0.5 rounded-full pr-1 pl-2 font-medium ${tone('onAccent')}`}
          onClick={own(() => setRepliesShown((v) => !v))}
        >
          {count}
          <Icon d={repliesShown ? ICONS.chevronUp : ICONS.chevronDown} />
        </button>,
      );
    } else {
      replyControls.push(
        <span key="tree" data-reply-count="" className={`inline-flex items-center gap-1 ${TONES.muted.text}`}>
          <Icon d={ICONS.bubble} />
          {count}
        </span>,
      );
    }
  }
  if (replyCount > 0 && typeof props.firstBacklinkPostNo === 'number' && props.onBacklinkJump) {
    const first = props.firstBacklinkPostNo;
    const label = `Jump to first reply (No.${first})`;
    replyControls.push(
      <button key="jump" type="button" data-reply-jump="" title={label} aria-label={label} className={`inline-flex items-center rounded-md px-1 py-0.5 ${TONES.control.text} hover:bg-zinc-200 dark:hover:bg-zinc-700`} onClick={own(() => props.onBacklinkJump?.(first))}>
        <Icon d={ICONS.jumpToReply} />
      </button>,
    );
  }
  if (replyControls.length)
    header.push(
      <span key="replies" className="inline-flex items-center gap-1">
        {replyControls}
      </span>,
    );
  if (commentText) {
    const t = translation;
    const label = t.translating ? 'Translating...' : t.showing ? 'Original' : t.translation ? 'Translation' : 'Translate';
    header.push(
      <button
        key="translate"
        type="button"
        disabled={t.translating}
        title={t.showing ? 'Show original post text' : 'Translate this post'}
        className={`ml-auto inline-flex items-center gap-1 rounded px-1.5 ${t.showing ? tone('translationOn') : `${TONES.muted.text} hover:bg-zinc-200 dark:hover:bg-zinc-700`} disabled:opacity-60`}
        onClick={own(t.toggle)}
      >
        <Icon d={ICONS.globe} />
        {label}
      </button>,
    );
  }
  header.push(
    <button
      key="bookmark"
      type="button"
      aria-pressed={bookmarked}
      title={bookmarked ? 'Remove bookmark' : 'Bookmark'}
      className={`rounded p-0.5 ${bookmarked ? `${TONES.accent.text} opacity-100` : `${TONES.muted.text} opacity-0 group-hover/card:opacity-100 focus-visible:opacity-100`}`}
      onClick={own(() => useBookmarksStore.getState().toggleBookmark(bookmarkFor(boardId, post)))}
    >
      <svg viewBox="0 0 24 24" width="14" height="14" fill={bookmarked ? 'currentColor' : 'none'} stroke="currentColor" strokeWidth="2" aria-hidden="true">
        <path d={ICONS.bookmark} />
      </svg>
    </button>,
  );

  const showMedia = media && !settings.textOnlyMode;
  const t = translation;
  return (
    <article
      id={`p${post.no}`}
      data-post-no={post.no}
      className={`post-card-polish group/card rounded-[14px] border border-zinc-200 bg-white p-3 text-sm dark:border-zinc-800 dark:bg-zinc-900 ${
        ringed ? 'ring-2 ring-[var(--accent)]/50' : 'hover:border-zinc-300 dark:hover:border-zinc-700'
      }`}
      onContextMenu={(e) => openPostMenu(e, post, boardId, settings.selectedSource)}
    >
      <header className="flex flex-wrap items-center gap-x-2 gap-y-1 text-xs">{header}</header>
      {chips.chips.length ? (
        <div className="mt-1 flex flex-wrap gap-1 text-[11px]">
          {chips.chips.map((chip) => (
            <span key={chip.key} title={chip.title} className={`rounded-full px-2 ${tone('accentChip')}`}>
              {chip.text}
            </span>
          ))}
          {chips.more ? <span className={`rounded-full px-2 ${tone('greyChip')}`}>+{chips.more}</span> : null}
        </div>
      ) : null}
      {/* Where the card is too narrow for the text beside the thumbnail, the text goes under it. */}
      <div className={`mt-2 flex flex-wrap gap-3 ${settings.thumbnailOnRight ? 'flex-row-reverse' : ''}`}>
        {showMedia ? (
          <div className="flex shrink-0 flex-col gap-1">
            <PostMedia post={post} boardId={boardId} allMedia={allMedia} mediaIndex={mediaIndex} getAllMedia={props.getAllMedia} size="md" blur={blurNsfw} />
            <span className={`max-w-32 truncate text-[11px] ${TONES.muted.text}`} title={mediaCaption(post)}>
              {mediaCaption(post)}
            </span>
          </div>
        ) : null}
        <div className="min-w-[min(10rem,100%)] flex-1">
          {media && settings.textOnlyMode ? (
            <button type="button" title="Open media" className="mb-1 flex max-w-full items-center gap-2 rounded bg-zinc-100 px-2 py-1 text-xs dark:bg-zinc-800" onClick={own(openFromButton)}>
              <Icon d={ICONS.download} />
              <span className="truncate font-mono">{`${textField(post.filename) ?? ''}${post.ext}`}</span>
              {typeof post.fsize === 'number' ? <span className={TONES.muted.text}>{formatBytes(post.fsize)}</span> : null}
              {typeof post.w === 'number' && typeof post.h === 'number' ? <span className={TONES.muted.text}>{`${post.w}x${post.h}`}</span> : null}
            </button>
          ) : null}
          {com && t.showing && t.translation ? (
            <div>
              <div className={`text-[10px] font-semibold uppercase tracking-wide ${TONES.muted.text}`}>Translated from {languageDisplayName(t.translation.sourceLanguage)}</div>
              <div className="whitespace-pre-wrap break-words">{t.translation.translatedText}</div>
            </div>
          ) : com ? (
            <CommentContent
              html={com}
              showLinkPreviews={settings.showLinkPreviews}
              onQuoteLinkClick={props.onQuoteLinkClick}
              onBoardLinkClick={props.onBoardLinkClick}
              resolveQuotePreview={props.resolveQuotePreview}
            />
          ) : null}
          {t.error ? <div className={`mt-1 text-xs ${TONES.danger.text}`}>{t.error}</div> : null}
        </div>
      </div>
      {isOp && (typeof post.replies === 'number' || typeof post.images === 'number') ? (
        <div className={`mt-2 flex gap-3 text-xs ${TONES.muted.text}`}>
          {typeof post.replies === 'number' ? (
            <span className="inline-flex items-center gap-1">
              <Icon d={ICONS.bubble} />
              {countLabel(post.replies, 'reply', 'replies')}
            </span>
          ) : null}
          {typeof post.images === 'number' ? (
            <span className="inline-flex items-center gap-1">
              <Icon d={ICONS.picture} />
              {countLabel(post.images, 'image', 'images')}
            </span>
          ) : null}
        </div>
      ) : null}
      {repliesShown && props.replyMap && props.posts ? (
        <div className="mt-2 border-l-2 border-[var(--accent)]/30 pl-3">
          <CardReplyTree
            postId={post.no}
            replyMap={props.replyMap}
            posts={props.posts}
            boardId={boardId}
            blurNsfw={blurNsfw}
            maxDepth={6}
            onQuoteLinkClick={props.onQuoteLinkClick}
            resolveQuotePreview={props.resolveQuotePreview}
            onBacklinkJump={props.onBacklinkJump}
          />
        </div>
      ) : null}
    </article>
  );
});
