// One slide's video with its own controls: click to play or pause, a
// progress bar to seek, mute, the time and, where the web view has it,
// Picture-in-Picture. Relayed videos play from their object URL (a
// custom-scheme URL cannot be a video's source here).
import { useEffect, useRef, useState, type MouseEvent } from 'react';
import { BarButton } from '../../core/controls/BarButton';
import { restartVideo } from '../../core/media/restartVideo';
import { useProxiedImage } from '../../data/cache';
import { pictureInPictureSupported, togglePictureInPicture } from '../../reader';
import { MutedGlyph, PauseGlyph, PictureInPictureGlyph, PlayGlyph, VolumeGlyph } from './playerGlyphs';
import { formatClock } from './videoFeed';

export interface FeedVideoPlayerProps {
  src: string;
  autoPlay: boolean;
  muted: boolean;
  loop: boolean;
  /** Extra classes of the video element (the NSFW blur). */
  className?: string;
}

const keep = (e: MouseEvent) => e.stopPropagation();

export function FeedVideoPlayer({ src, autoPlay, muted, loop, className = '' }: FeedVideoPlayerProps) {
  const resolved = useProxiedImage(src, { keepPrevious: false }).src;
  const videoRef = useRef<HTMLVideoElement>(null);
  const [playing, setPlaying] = useState(autoPlay);
  const [isMuted, setIsMuted] = useState(muted);
  const [currentTime, setCurrentTime] = useState(0);
  const [duration, setDuration] = useState(0);
  const [hovered, setHovered] = useState(false);

  // The setting wins over a mute toggled by hand whenever it changes.
  useEffect(() => setIsMuted(muted), [muted]);
  // React does not keep the element's muted property in step with the prop.
  useEffect(() => {
    if (videoRef.current) videoRef.current.muted = isMuted;
  }, [isMuted, resolved]);

  const toggle = () => {
    const video = videoRef.current;
    if (!video) return;
    if (video.paused) {
      Promise.resolve(video.play()).catch(() => undefined);
      setPlaying(true);
    } else {
      video.pause();
      setPlaying(false);
    }
  };

  const seek = (e: MouseEvent<HTMLDivElement>) => {
    const video = videoRef.current;
    if (!video || !(duration > 0)) return;
    const box = e.currentTarget.getBoundingClientRect();
    if (!(box.width > 0)) return;
    const fraction = Math.min(1, Math.max(0, (e.clientX - box.left) / box.width));
    video.currentTime = duration * fraction;
    setCurrentTime(video.currentTime);
  };

  const toggleMute = () => {
    const video = videoRef.current;
    const next = !(video ? video.muted : isMuted);
    if (video) video.muted = next;
    setIsMuted(next);
  };

  const progress = duration > 0 ? Math.min(100, (currentTime / duration) * 100) : 0;
  return (
    <div
      className="relative flex h-full w-full items-center justify-center"
      data-feed-player=""
      data-playing={playing ? 'true' : 'false'}
      onClick={toggle}
      onPointerEnter={() => setHovered(true)}
      onPointerLeave={() => setHovered(false)}
    >
      <video
        ref={videoRef}
        src={resolved ?? undefined}
        autoPlay={autoPlay}
        muted={isMuted}
        playsInline
        className={`max-h-full max-w-full object-contain ${className}`}
        onTimeUpdate={(e) => setCurrentTime(e.currentTarget.currentTime)}
        onLoadedMetadata={(e) => setDuration(Number.isFinite(e.currentTarget.duration) ? e.currentTarget.duration : 0)}
        onEnded={(e) => (loop ? restartVideo(e.currentTarget) : setPlaying(false))}
      />
      {!playing && (
        <button
          type="button"
          aria-label="Play"
          className="absolute top-1/2 left-1/2 flex h-16 w-16 -translate-x-1/2 -translate-y-1/2 items-center justify-center rounded-full bg-black/60 text-3xl text-white"
          onClick={(e) => {
            keep(e);
            toggle();
          }}
        >
          <PlayGlyph className="ml-1 h-7 w-7" />
        </button>
      )}
      <div
        className={`absolute inset-x-0 bottom-0 bg-gradient-to-t from-black/80 to-transparent px-3 pt-6 pb-2 transition-opacity duration-200 ${hovered ? 'opacity-100' : 'opacity-0'}`}
        data-testid="feed-controls"
        onClick={keep}
      >
        <div className="mb-2 h-1.5 w-full cursor-pointer rounded bg-white/25" role="progressbar" aria-label="Progress" onClick={seek}>
          <div className="h-full rounded bg-[var(--accent)]" style={{ width: `${progress}%` }} />
        </div>
        <div className="flex items-center gap-2 text-xs text-white">
          <BarButton bare title={playing ? 'Pause' : 'Play'} onClick={toggle}>
            {playing ? <PauseGlyph /> : <PlayGlyph />}
          </BarButton>
          <BarButton bare title={isMuted ? 'Unmute' : 'Mute'} onClick={toggleMute}>
            {isMuted ? <MutedGlyph /> : <VolumeGlyph />}
          </BarButton>
          <span className="tabular-nums" data-testid="feed-time">
            {formatClock(currentTime)} / {formatClock(duration)}
          </span>
          {pictureInPictureSupported() && (
            <span className="ml-auto">
              <BarButton bare title="Picture in Picture" onClick={() => togglePictureInPicture(videoRef.current)}>
                <PictureInPictureGlyph />
              </BarButton>
            </span>
          )}
        </div>
      </div>
    </div>
  );
}
