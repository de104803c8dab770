import { memo, useMemo, useState, type ReactNode } from 'react';
import { parseComment, parseCommentStart, type CommentSegment, type RichLinkType, type TextStyle } from './parseComment';
import { CommentTable } from './CommentTable';
import { OutsideLink } from './OutsideLink';
import { QuoteLinkButton } from './QuoteLinkButton';
import { RichLinkChip } from './RichLinkChip';
import { SpoilerText } from './SpoilerText';
import { YouTubeCard } from './YouTubeCard';
import type { QuotePreview } from './quotePreview';
import { TONES, tone } from '../../core/theme/textTones';

export interface CommentContentProps {
  html: string | null | undefined;
  showLinkPreviews?: boolean;
  onQuoteLinkClick?: (postId: number) => void;
  onBoardLinkClick?: (board: string, threadId?: string, postId?: string) => void;
  resolveQuotePreview?: (postId: number) => QuotePreview | null | undefined;
}

export function richLinkLabel(type: RichLinkType): string {
  switch (type.kind) {
    case 'youtube':
      return 'YouTube';
    case 'twitter':
      return 'Twitter/X';
    case 'service':
      return type.service;
    default:
      return 'Link';
  }
}

const LINK_CLASS = `break-all ${TONES.accent.text} hover:underline`;
const GREENTEXT_CLASS = TONES.greentext.text;
const ALERT_CLASS = `font-bold ${TONES.danger.text}`;

type TextSegment = Extract<CommentSegment, { type: 'text' }>;

/** A run of text with every style around it: colour on the outside, then bold, then italic. */
function StyledText({ segment }: { segment: TextSegment }) {
  const has = (style: TextStyle) => segment.style === style || segment.outer?.includes(style) === true;
  let node: ReactNode = segment.content;
  if (has('italic')) node = <em>{node}</em>;
  if (has('bold')) node = <strong>{node}</strong>;
  const colour = segment.tone === 'alert' ? ALERT_CLASS : has('greentext') ? GREENTEXT_CLASS : undefined;
  if (colour) return <span className={colour}>{node}</span>;
  return typeof node === 'string' ? <span>{node}</span> : node;
}

function drawSegment(segment: CommentSegment, key: number, props: CommentContentProps): ReactNode {
  switch (segment.type) {
    case 'text':
      return <StyledText key={key} segment={segment} />;
    case 'newline':
      return <br key={key} />;
    case 'quotelink':
      return (
        <QuoteLinkButton
          key={key}
          postId={segment.postId}
          isDead={segment.isDead}
          onClick={props.onQuoteLinkClick}
          resolvePreview={props.resolveQuotePreview}
        />
      );
    case 'crosslink': {
      const { board, threadId, postId } = segment;
      return (
        <button
          key={key}
          type="button"
          className={`font-mono text-sm ${TONES.accent.text} hover:underline`}
          onClick={(e) => {
            e.stopPropagation();
            props.onBoardLinkClick?.(board, threadId, postId);
          }}
        >
          {segment.display ?? `>>>/${board}/${threadId ?? ''}`}
        </button>
      );
    }
    case 'link':
      return (
        <OutsideLink key={key} url={segment.url} className={LINK_CLASS}>
          {segment.display}
        </OutsideLink>
      );
    case 'richlink': {
      const { url, type } = segment.richLink;
      if (props.showLinkPreviews === false)
        return (
          <OutsideLink key={key} url={url} className={LINK_CLASS}>
            {url}
          </OutsideLink>
        );
      return (
        <span key={key}>
          <RichLinkChip url={url} label={richLinkLabel(type)} />
          {type.kind === 'youtube' ? <YouTubeCard url={url} /> : null}
        </span>
      );
    }
    case 'spoiler':
      return <SpoilerText key={key} content={segment.content} />;
    case 'table':
      return <CommentTable key={key} rows={segment.rows} exif={segment.exif === true} />;
    case 'code':
      // Text art is laid out for a proportional Japanese font, not a code font.
      if (segment.art) {
        return (
          <pre key={key} className="sjis-art my-1 overflow-x-auto">
            {segment.content}
          </pre>
        );
      }
      return (
        <pre key={key} className={`my-1 overflow-x-auto rounded-md p-2 font-mono text-xs ${tone('codeBlock')}`}>
          <code>{segment.content}</code>
        </pre>
      );
  }
}

/** The elements of a comment's segments, in order, keyed by position. */
export function drawSegments(segments: readonly CommentSegment[], props: CommentContentProps): ReactNode[] {
  return segments.map((segment, i) => drawSegment(segment, i, props));
}

/**
 * One post's comment, drawn from its parsed segments with the page's own
 * elements only. A comment too long to draw at once (a board may send
 * megabytes in one post) shows its first part and "Show all".
 */
export const CommentContent = memo(function CommentContent(props: CommentContentProps) {
  const [all, setAll] = useState(false);
  const { segments, cut } = useMemo(() => (all ? { segments: parseComment(props.html), cut: false } : parseCommentStart(props.html)), [props.html, all]);
  return (
    <div className="comment-content leading-relaxed break-words [overflow-wrap:anywhere]">
      {drawSegments(segments, props)}
      {cut ? (
        <div>
          <button
            type="button"
            className={`mt-1 text-sm ${TONES.accent.text} hover:underline`}
            onClick={(e) => {
              e.stopPropagation();
              setAll(true);
            }}
          >
            Show all
          </button>
        </div>
      ) : null}
    </div>
  );
});
