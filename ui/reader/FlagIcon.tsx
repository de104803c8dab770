import { useState } from 'react';

export interface FlagIconProps {
  emoji: string;
  imageUrl?: string;
  title: string;
  code: string;
}

/** One flag of a post header: the flag picture, or its emoji once the picture failed (no retry). */
export function FlagIcon({ emoji, imageUrl, title, code }: FlagIconProps) {
  const [failed, setFailed] = useState(false);
  const showImage = Boolean(imageUrl) && !failed;
  return (
    <span className="inline-flex h-4 min-w-4 items-center justify-center align-middle" title={title} data-flag={code}>
      {showImage ? (
        <img
          src={imageUrl}
          alt={code}
          loading="lazy"
          className="h-3 w-4 rounded-[2px] object-cover"
          onError={() => setFailed(true)}
        />
      ) : (
        <span className="text-[12px] leading-none">{emoji}</span>
      )}
    </span>
  );
}
